// How long an HTML help page takes to open and to filter in headless
// Chromium: the time to DOMContentLoaded and to load, each of a few filter
// strings typed into the box until the next frame is drawn, clearing the
// box, and following a link. Prints one line per figure; nothing is checked.
//
//   node bench/html_page_timing.mjs PAGE.HTML [CHROMIUM]
//
// Uses the playwright-core of tests/browser (npm ci there first).

import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const require = createRequire(new URL("../tests/browser/package.json", import.meta.url));
const { chromium } = require("playwright-core");

const [pageFile, browserPath = "chromium"] = process.argv.slice(2);
if (!pageFile) {
  console.error("usage: node bench/html_page_timing.mjs PAGE.HTML [CHROMIUM]");
  process.exit(2);
}
const executablePath = path.isAbsolute(browserPath) ? browserPath
  : process.env.PATH.split(":").map((d) => path.join(d, browserPath)).find((p) => fs.existsSync(p));
const browser = await chromium.launch({ executablePath, headless: true,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"] });

const runs = [];
for (let run = 0; run < 3; run++) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(pathToFileURL(path.resolve(pageFile)).href, { timeout: 300000 });
  runs.push(await page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const nav = performance.getEntriesByType("navigation")[0];
    const out = { "DOMContentLoaded": nav.domContentLoadedEventEnd, "load": nav.loadEventEnd,
      topics: document.querySelectorAll("main > section").length };
    await frame();
    const box = document.getElementById("filter");
    for (const q of ["a", "in", "init", "zzzz", ""]) {
      const t = performance.now();
      box.value = q;
      box.dispatchEvent(new Event("input"));
      await frame();
      out["filter '" + q + "'"] = performance.now() - t;
    }
    const sections = document.querySelectorAll("main > section");
    const t = performance.now();
    location.hash = sections[Math.floor(sections.length / 2)].id;
    await frame();
    out["follow a link"] = performance.now() - t;
    return out;
  }));
  await page.close();
}
await browser.close();

console.log(pageFile + ": " + runs[0].topics + " topics; the fastest of " + runs.length + " runs, in ms:");
for (const key of Object.keys(runs[0])) {
  if (key === "topics") continue;
  console.log("  " + key.padEnd(18) + Math.round(Math.min(...runs.map((r) => r[key]))));
}
