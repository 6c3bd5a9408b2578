// Opens the HTML help pages of real runs in headless Chromium and checks
// what a reader relies on: the page runs without a script error, every link
// leads to a topic that exists and following it shows that topic, the
// filter box finds a member by part of its name and Enter opens it, the
// back button returns to the topic before, and no byte of a source became
// markup. Saves screenshots of a topic and of the index.
//
//   node check_pages.mjs CHROMIUM UNITDOCS MAKE_UNITS BYTE_TORTURE SOURCE_DIR OUT_DIR
//
// run_browser_test.sh finds chromium and the node modules, and skips when
// they are missing.

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const [chromiumPath, unitdocs, makeUnits, byteTorture, sourceDir, outDir] =
  process.argv.slice(2).map((a) => path.resolve(a));
if (process.argv.length !== 8) {
  console.error("usage: node check_pages.mjs CHROMIUM UNITDOCS MAKE_UNITS BYTE_TORTURE SOURCE_DIR OUT_DIR");
  process.exit(2);
}

let failures = 0;
function check(ok, message) {
  if (!ok) {
    failures++;
    console.log("FAIL: " + message);
  }
}

/// Runs unitdocs in dir with args and returns the path of the page it wrote.
function writePage(dir, name, args) {
  fs.mkdirSync(dir, { recursive: true });
  const page = path.join(dir, name);
  try {
    execFileSync(unitdocs, ["/FW", "/O" + name, ...args], { cwd: dir, stdio: ["ignore", "pipe", "inherit"] });
  } catch (e) {
    console.log((e.stdout ?? "").toString());
    throw new Error("unitdocs " + args.join(" ") + " failed");
  }
  return page;
}

fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });

const examples = path.join(sourceDir, "examples");
const exampleFiles = fs.readdirSync(examples).filter((f) => f.endsWith(".pas")).map((f) => path.join(examples, f));
const pages = [
  // A small set whose topics are all visited.
  { name: "examples", file: writePage(path.join(outDir, "examples"), "EXAMPLES.HTML", exampleFiles),
    member: "MoveTo", visitAll: true },
  // A library-sized set with USES between its units.
  { name: "unitset", file: writePage(path.join(outDir, "unitset"), "APP.HTML",
      ["/U", path.join(sourceDir, "tests", "fixtures", "unitset"), path.join(sourceDir, "tests", "fixtures", "unitset", "app.pas")]),
    visitAll: true },
];

// A large generated set: 224 units shaped like real code, well over 10,000
// topics.
const large = path.join(outDir, "large");
fs.mkdirSync(large, { recursive: true });
execFileSync(makeUnits, ["--code-like", path.join(large, "units"), "224"], { stdio: ["ignore", "ignore", "inherit"] });
pages.push({ name: "large", file: writePage(large, "LARGE.HTML", ["/U", "-", "/I", path.join(large, "units"), path.join(large, "units")]),
  visitAll: false, minTopics: 10000 });

// Every byte value in every place source text reaches, in three code pages.
const bytesDir = path.join(outDir, "bytes");
fs.mkdirSync(bytesDir, { recursive: true });
const bytesUnit = execFileSync(byteTorture, [bytesDir]).toString().trim();
for (const codePage of ["437", "1252", "UTF-8"]) {
  pages.push({ name: "bytes-" + codePage, file: writePage(bytesDir, "BYTES-" + codePage + ".HTML", ["/T0", "/C", codePage, bytesUnit]),
    visitAll: true, strictMarkup: true });
}

const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args });

/// The id of the one section shown, or a list of them when that is not one.
async function shownTopic(page) {
  return page.evaluate(() => {
    const shown = [...document.querySelectorAll("main > section")].filter((s) => getComputedStyle(s).display !== "none");
    return shown.length === 1 ? shown[0].id : "(" + shown.map((s) => s.id).join(", ") + ")";
  });
}

/// The fragment of the page's address, decoded.
async function currentHash(page) {
  return page.evaluate(() => decodeURIComponent(location.hash.slice(1)));
}

// The elements and attributes the writer itself writes; anything else in a
// page would be a source byte turned into markup.
const allowedTags = new Set(["HTML", "HEAD", "META", "TITLE", "STYLE", "BODY", "NAV", "LABEL", "INPUT", "DIV", "UL",
  "LI", "A", "I", "MAIN", "SECTION", "P", "PRE", "B", "H3", "SCRIPT"]);
const allowedAttributes = new Set(["lang", "charset", "name", "content", "aria-label", "for", "id", "type",
  "autocomplete", "spellcheck", "aria-live", "aria-hidden", "href", "class", "hidden", "tabindex"]);

for (const job of pages) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  const url = pathToFileURL(job.file).href;
  await page.goto(url);
  const where = job.name + ": ";

  check((await currentHash(page)) === "Contents", where + "opens at the contents, not #" + (await currentHash(page)));
  check((await shownTopic(page)) === "Contents", where + "shows " + (await shownTopic(page)) + " at first");

  const facts = await page.evaluate(() => {
    const ids = [...document.querySelectorAll("main > section")].map((s) => s.id);
    const links = [...document.querySelectorAll("a[href]")].map((a) => a.getAttribute("href"));
    const bad = [];
    for (const e of document.querySelectorAll("*")) {
      bad.push(e.tagName);
      for (const a of e.attributes) bad.push("@" + a.name);
    }
    return { ids, links, elements: bad, scripts: document.scripts.length,
      styles: document.querySelectorAll("style").length, entries: document.querySelectorAll("#entries li").length,
      targetless: document.querySelectorAll("main a:not([href])").length };
  });
  const ids = new Set(facts.ids);
  check(ids.size === facts.ids.length, where + "two sections share an id");
  if (job.minTopics) check(ids.size > job.minTopics, where + "only " + ids.size + " topics");
  const targets = [...new Set(facts.links)];
  const missing = targets.filter((h) => !h.startsWith("#") || !ids.has(decodeURIComponent(h.slice(1))));
  check(missing.length === 0, where + "links without a topic: " + missing.slice(0, 10).join(" "));
  check(facts.targetless === 0, where + facts.targetless + " links lost their target");
  check(facts.entries > ids.size - 1, where + "an index of " + facts.entries + " entries for " + ids.size + " topics");
  if (job.strictMarkup) {
    const foreign = [...new Set(facts.elements.filter((n) => n.startsWith("@") ? !allowedAttributes.has(n.slice(1)) : !allowedTags.has(n)))];
    check(foreign.length === 0, where + "markup the writer does not write: " + foreign.join(" "));
    check(facts.scripts === 1 && facts.styles === 1, where + facts.scripts + " scripts, " + facts.styles + " style sheets");
  }

  // Following a link shows its topic: every target on small pages, an even
  // sample of them on large ones, by the address as a shared link would.
  const visit = job.visitAll ? targets : targets.filter((_, i) => i % Math.ceil(targets.length / 300) === 0);
  for (const href of visit) {
    await page.evaluate((h) => { location.hash = h; }, href);
    const shown = await shownTopic(page);
    if (shown !== decodeURIComponent(href.slice(1))) {
      check(false, where + "following " + href + " shows " + shown);
      break;
    }
  }

  // Clicks on links inside topics, then back and forward.
  await page.goto(url + "#Contents");
  const walk = [];
  for (let step = 0; step < 6; step++) {
    const before = await shownTopic(page);
    const link = page.locator("main > section:target a[href], main > section#Contents a[href]").filter({ visible: true }).nth(step % 2);
    if ((await link.count()) === 0) break;
    const href = await link.getAttribute("href");
    await link.click();
    const after = await shownTopic(page);
    check(after === decodeURIComponent(href.slice(1)), where + "clicking " + href + " in " + before + " shows " + after);
    walk.push(before);
  }
  for (let i = walk.length - 1; i >= 0; i--) {
    await page.goBack();
    const shown = await shownTopic(page);
    if (shown !== walk[i]) {
      check(false, where + "back shows " + shown + " instead of " + walk[i]);
      break;
    }
  }
  if (walk.length > 0) {
    await page.goForward();
    check((await shownTopic(page)) === walk[1 % walk.length] || walk.length === 1, where + "forward after back");
  }

  // The filter box, by keyboard alone: "/" goes to it, part of a member's
  // name narrows the index, Enter opens the first entry shown.
  const member = job.member ?? (await page.evaluate(() => {
    // A member of a record or object: its entry's qualifier is no unit.
    const units = new Set([...document.querySelectorAll("#entries li")]
      .filter((li) => li.querySelector("i")?.textContent === "Unit").map((li) => li.firstElementChild.textContent));
    const entries = [...document.querySelectorAll("#entries li")]
      .filter((li) => { const q = li.querySelector("i")?.textContent; return q && q !== "Unit" && !units.has(q) && /^[A-Za-z]\w{5,}$/.test(li.firstElementChild.textContent); });
    return entries.length ? entries[Math.floor(entries.length / 2)].firstElementChild.textContent : "";
  }));
  if (member) {
    const part = member.slice(1, -1);
    await page.locator("body").click({ position: { x: 900, y: 700 } });
    await page.keyboard.press("/");
    check(await page.evaluate(() => document.activeElement?.id === "filter"), where + "/ does not go to the filter box");
    await page.keyboard.type(part);
    const narrowed = await page.evaluate(() => [...document.querySelectorAll("nav li")]
      .filter((li) => li.offsetParent !== null && !li.closest("[aria-hidden]")).map((li) => li.textContent));
    check(narrowed.length > 0 && narrowed.every((t) => t.toLowerCase().includes(part.toLowerCase())),
      where + "typing " + part + " leaves entries without it");
    check(narrowed.some((t) => t.startsWith(member + " ")), where + "typing " + part + " loses " + member);
    // The matches lie over the whole index: what shows at the first match's
    // place is that match.
    check(await page.evaluate(() => {
      const a = document.querySelector("#matches > li > a"), r = a.getBoundingClientRect();
      return document.elementFromPoint(r.left + 2, r.top + r.height / 2)?.closest("#matches") !== null;
    }), where + "the index shows through the matches");
    const firstHref = await page.evaluate(() => document.querySelector("#matches > li > a").getAttribute("href"));
    await page.keyboard.press("Enter");
    check("#" + (await currentHash(page)) === decodeURIComponent(firstHref) && (await shownTopic(page)) === firstHref.slice(1),
      where + "Enter after " + part + " shows " + (await shownTopic(page)) + ", not " + firstHref);
    // Down goes into the list, Enter on an entry follows it.
    await page.keyboard.press("/");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    const second = await page.evaluate(() => document.activeElement?.getAttribute("href"));
    await page.keyboard.press("Enter");
    check(second && (await shownTopic(page)) === second.slice(1), where + "Enter on the second entry shows " + (await shownTopic(page)));
    await page.keyboard.press("/");
    await page.keyboard.press("Escape");
    check(await page.evaluate(() => document.getElementById("matches").hidden &&
        !document.getElementById("entries").hasAttribute("aria-hidden")),
      where + "Escape leaves the index narrowed");
  } else {
    check(false, where + "no member in the index to look for");
  }

  if (job.name === "examples") {
    await page.goto(url + "#Shapes.TShape");
    await page.screenshot({ path: path.join(outDir, "topic.png") });
    await page.locator("#filter").fill("draw");
    await page.locator("nav").screenshot({ path: path.join(outDir, "index.png") });
    // A narrow screen and print: the topic stays readable, print drops the index.
    await page.setViewportSize({ width: 380, height: 700 });
    await page.screenshot({ path: path.join(outDir, "narrow.png") });
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    check(wide <= 380, where + "a narrow screen scrolls sideways (" + wide + " px)");
    await page.emulateMedia({ media: "print" });
    check(await page.evaluate(() => getComputedStyle(document.querySelector("nav")).display === "none"),
      where + "print shows the index");
  }
  check(errors.length === 0, where + "script errors: " + errors.join("; "));
  console.log(job.name + ": " + ids.size + " topics, " + targets.length + " link targets, " + visit.length + " followed");
  await page.close();
}
await browser.close();

if (failures > 0) {
  console.log(failures + " checks failed");
  process.exit(1);
}
console.log("all checks passed; screenshots in " + outDir);
