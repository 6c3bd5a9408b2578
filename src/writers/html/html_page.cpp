#include "writers/html/html_page.h"

#include "storage/text_stream.h"

namespace unitdocs {

namespace {

// One topic is shown at a time: the section that is the page's target, or
// the contents when there is none. Wide screens show the index beside it,
// narrow ones above it; print leaves the index and the filter out.
constexpr std::string_view kStyle = R"(<style>
:root{color-scheme:light;--ink:#1d2330;--soft:#5b6475;--line:#d8dde6;--link:#0b57b0;--mark:#fff6d6}
*{box-sizing:border-box}
body{margin:0;font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:var(--ink);background:#fff;display:flex;min-height:100vh}
nav{width:19rem;flex:none;border-right:1px solid var(--line);background:#f6f8fb;height:100vh;position:sticky;top:0;display:flex;flex-direction:column}
nav label{display:block;padding:.75rem .75rem .25rem;font-size:.8rem;color:var(--soft)}
#filter{margin:0 .75rem .5rem;padding:.4rem .5rem;font:inherit;border:1px solid #aab3c2;border-radius:4px}
#filter:focus{outline:2px solid var(--link);outline-offset:1px}
#count{padding:0 .75rem .25rem;font-size:.75rem;color:var(--soft)}
#lists{position:relative;flex:1;min-height:0}
nav ul{list-style:none;margin:0;padding:0}
#entries,#matches{overflow-y:auto;height:100%;padding-bottom:1rem}
#entries>ul{content-visibility:auto;contain-intrinsic-size:auto 4800px}
#matches{position:absolute;inset:0;z-index:1;background:#f6f8fb}
#matches[hidden]{display:none}
nav li{padding:0 .75rem;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
nav li i{color:var(--soft);font-style:normal;font-size:.85em}
main{flex:1;min-width:0;padding:1rem 2rem 3rem;max-width:60rem}
section{display:none}
section:target,main:not(:has(section:target))>#Contents{display:block}
a{color:var(--link)}
a:focus-visible{outline:2px solid var(--link);outline-offset:1px}
pre{font:15px/1.4 ui-monospace,"DejaVu Sans Mono",Consolas,monospace;margin:.75rem 0;white-space:pre;overflow-x:auto;tab-size:8}
pre.decl{margin:.2rem 0}
pre.decl:first-child{margin-top:.5rem;padding:.5rem .75rem;background:#f1f4f9;border-radius:4px}
h3{font-size:1rem;margin:1.25rem 0 .25rem}
.marked{background:var(--mark);border-left:4px solid #e0b400;padding:.1rem .75rem;margin:.75rem 0}
@media (max-width:44rem){
body{display:block}
nav{width:auto;height:auto;position:static;border-right:0;border-bottom:1px solid var(--line)}
#lists{height:35vh;flex:none}
main{padding:.5rem 1rem 2rem}
pre{font-size:13px}
}
@media print{
nav{display:none}
body{display:block}
main{padding:0;max-width:none}
pre{white-space:pre-wrap}
}
</style>)";

// The filter compares lower-case keys made once. Toggling thousands of
// entries of a long index one by one costs the browser seconds, so the
// matches go into a second list of their own, at most kShown of them, and
// the whole index, which lies under them untouched, comes back in one step
// when the box is cleared. Enter
// opens the first match, Down moves into the list, Escape clears the box,
// and "/" anywhere else goes to the box.
constexpr std::string_view kScript = R"(<script>
(function(){
"use strict";
var SHOWN=500;
var box=document.getElementById("filter"),all=document.getElementById("entries"),count=document.getElementById("count");
var matches=document.createElement("ul"),keys=null,html=null,base=document.title;
// Before the index, so that Tab from the box reaches the matches first.
matches.id="matches";matches.hidden=true;all.parentNode.insertBefore(matches,all);
function prepare(){
  var items=all.querySelectorAll("li");keys=new Array(items.length);html=new Array(items.length);
  for(var i=0;i<items.length;i++){keys[i]=items[i].textContent.toLowerCase();html[i]=items[i].outerHTML;}
}
function shown(){return matches.hidden?all:matches;}
function narrow(){
  if(!keys)prepare();
  var q=box.value.trim().toLowerCase();
  if(q===""){matches.hidden=true;all.removeAttribute("aria-hidden");count.textContent="";return;}
  var parts=[],n=0;
  for(var i=0;i<keys.length;i++)if(keys[i].indexOf(q)>=0){if(n<SHOWN)parts.push(html[i]);n++;}
  matches.innerHTML=parts.join("");
  all.setAttribute("aria-hidden","true");matches.hidden=false;matches.scrollTop=0;
  count.textContent=n+" of "+keys.length+(n>SHOWN?", the first "+SHOWN+" shown":"");
}
function target(){try{return decodeURIComponent(location.hash.slice(1));}catch(e){return "";}}
function open(a){
  if(!a)return;
  location.hash=a.getAttribute("href");
  var t=document.getElementById(target());
  if(t){t.tabIndex=-1;t.focus();}
}
box.addEventListener("input",narrow);
box.addEventListener("keydown",function(e){
  var first=shown().querySelector("li");
  if(e.key==="Enter"){open(first&&first.firstElementChild);e.preventDefault();}
  else if(e.key==="ArrowDown"){if(first){first.firstElementChild.focus();e.preventDefault();}}
  else if(e.key==="Escape"){box.value="";narrow();}
});
function step(e){
  var li=e.target.parentElement;if(!li||li.tagName!=="LI")return;
  var down=e.key==="ArrowDown";if(!down&&e.key!=="ArrowUp")return;
  var next=down?li.nextElementSibling:li.previousElementSibling,list=li.parentElement[down?"nextElementSibling":"previousElementSibling"];
  if(!next&&list)next=down?list.firstElementChild:list.lastElementChild;
  if(next)next.firstElementChild.focus();else if(e.key==="ArrowUp")box.focus();
  e.preventDefault();
}
all.addEventListener("keydown",step);matches.addEventListener("keydown",step);
document.addEventListener("keydown",function(e){
  if(e.key==="/"&&e.target!==box&&!e.ctrlKey&&!e.metaKey&&!e.altKey){box.focus();box.select();e.preventDefault();}
});
function titled(){
  var id=target();
  document.title=(id&&id!=="Contents"?id+" - ":"")+base;
}
window.addEventListener("hashchange",titled);
if(!document.getElementById(target())&&document.getElementById("Contents"))location.replace("#Contents");
titled();
})();
</script>)";

/// Writes text line by line, each with the file's line end.
void WriteLines(TextFile& file, std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    file.WriteLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

}  // namespace

void WritePageHead(TextFile& file, std::string_view title) {
  file.WriteLine("<!DOCTYPE html>");
  file.WriteLine("<html lang=\"en\">");
  file.WriteLine("<head>");
  file.WriteLine("<meta charset=\"utf-8\">");
  file.WriteLine("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  file.Write("<title>");
  file.Write(title);
  file.WriteLine("</title>");
  WriteLines(file, kStyle);
  file.WriteLine("</head>");
  file.WriteLine("<body>");
  file.WriteLine("<nav aria-label=\"Index\">");
  file.WriteLine("<label for=\"filter\">Index: type to narrow, Enter opens the first</label>");
  file.WriteLine("<input id=\"filter\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\">");
  file.WriteLine("<div id=\"count\" aria-live=\"polite\"></div>");
  file.WriteLine("<div id=\"lists\">");
}

void WritePageMiddle(TextFile& file) {
  file.WriteLine("</div>");
  file.WriteLine("</nav>");
  file.WriteLine("<main>");
}

void WritePageTail(TextFile& file) {
  file.WriteLine("</main>");
  WriteLines(file, kScript);
  file.WriteLine("</body>");
  file.WriteLine("</html>");
}

}  // namespace unitdocs
