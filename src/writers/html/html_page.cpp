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
#entries{list-style:none;margin:0;padding:0 0 1rem;overflow-y:auto;flex:1}
#entries li{padding:0 .75rem;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
#entries i{color:var(--soft);font-style:normal;font-size:.85em}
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
#entries{max-height:35vh}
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

// The filter compares lower-case keys made once, and touches only the
// entries whose visibility changes, so that a long index narrows as fast as
// one types. Enter opens the first entry shown, Down moves into the list,
// Escape clears the box, and "/" anywhere else goes to the box.
constexpr std::string_view kScript = R"(<script>
(function(){
"use strict";
var box=document.getElementById("filter"),list=document.getElementById("entries"),count=document.getElementById("count");
var items=list.children,keys=null,shown=null,first=0,base=document.title;
function prepare(){
  keys=new Array(items.length);shown=new Uint8Array(items.length);
  for(var i=0;i<items.length;i++){keys[i]=items[i].textContent.toLowerCase();shown[i]=1;}
}
function narrow(){
  if(!keys)prepare();
  var q=box.value.trim().toLowerCase(),n=0;first=-1;
  for(var i=0;i<keys.length;i++){
    var m=q===""||keys[i].indexOf(q)>=0?1:0;
    if(m!==shown[i]){shown[i]=m;items[i].hidden=!m;}
    if(m){n++;if(first<0)first=i;}
  }
  count.textContent=q===""?"":n+" of "+keys.length;
}
function open(i){
  var a=items[i]&&items[i].firstElementChild;
  if(a)location.hash=a.getAttribute("href");
  var t=document.getElementById(target());
  if(t){t.tabIndex=-1;t.focus();}
}
box.addEventListener("input",narrow);
box.addEventListener("keydown",function(e){
  if(e.key==="Enter"){if(!keys)narrow();if(first>=0)open(first);e.preventDefault();}
  else if(e.key==="ArrowDown"){
    if(!keys)narrow();
    var a=first>=0&&items[first].firstElementChild;if(a){a.focus();e.preventDefault();}
  }else if(e.key==="Escape"){box.value="";narrow();}
});
list.addEventListener("keydown",function(e){
  var li=e.target.parentElement;if(!li||li.parentElement!==list)return;
  var step=e.key==="ArrowDown"?"nextElementSibling":e.key==="ArrowUp"?"previousElementSibling":null;
  if(!step)return;
  var next=li[step];while(next&&next.hidden)next=next[step];
  if(next)next.firstElementChild.focus();else if(e.key==="ArrowUp")box.focus();
  e.preventDefault();
});
document.addEventListener("keydown",function(e){
  if(e.key==="/"&&e.target!==box&&!e.ctrlKey&&!e.metaKey&&!e.altKey){box.focus();box.select();e.preventDefault();}
});
function target(){try{return decodeURIComponent(location.hash.slice(1));}catch(e){return "";}}
function titled(){
  var id=target();
  document.title=(id&&id!=="Contents"?id+" - ":"")+base;
}
window.addEventListener("hashchange",titled);
if(!document.getElementById(target())&&document.getElementById("Contents"))
  location.replace("#Contents");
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
}

void WritePageMiddle(TextFile& file) {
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
