/*
 * Builds the JavaScript that gathers a page's text, wraps search hits in highlight elements and
 * exports the document. A highlighting run keeps its state in one object, Q, on the script world's
 * window, so its scripts depend on their order: beginWalk resets Q, walkSlice is repeated until
 * done, setHits stores the hits, and wrapSlice is repeated until done. goToOccurrence then uses
 * the elements that wrapSlice recorded. A slice that runs out of time leaves its place in Q for
 * the next one.
 */
#include "WebPageScripts.h"

#include <QWebEngineScript>

namespace WebPageScripts {
namespace {
// The state of one highlighting run, kept in the script world's own window object.
const char* const kPrelude = R"JS(
var Q = window.__quorvalPreview || (window.__quorvalPreview = {inserted: [], occurrences: []});
var BLOCK = {P:1, H1:1, H2:1, H3:1, H4:1, H5:1, H6:1, DIR:1, ADDRESS:1, BLOCKQUOTE:1, CENTER:1, DIV:1,
             HR:1, PRE:1, FORM:1, TEXTAREA:1, TABLE:1,
             BR:1, LI:1, FIELDSET:1, LEGEND:1, TR:1, TH:1, CAPTION:1, THEAD:1, TBODY:1, TFOOT:1, DL:1,
             DT:1, DD:1, OL:1, UL:1};
// Their text is never shown: scripts, style sheets, the head, and what only shows without scripts.
var HIDDEN = {SCRIPT:1, STYLE:1, HEAD:1, NOSCRIPT:1, TEMPLATE:1};
function upperName(n) { return n.nodeType === 1 ? String(n.nodeName).toUpperCase() : ''; }
)JS";

// The function wrapper lets a body use return and keeps its variables out of the window: only what
// is stored in Q lasts from one script to the next.
QString WithPrelude(const QString& body) { return "(function(){" + QString(kPrelude) + body + "})()"; }

QString JsString(const QString& text) {
  QString out = "\"";
  for (QChar c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c.unicode() < 0x20) out += QString("\\u%1").arg(int(c.unicode()), 4, 16, QChar('0'));
    else out += c;
  }
  return out + "\"";
}
}  // namespace

unsigned worldId() { return QWebEngineScript::ApplicationWorld; }

QString pageText() {
  // Only a FRAMESET body leads into frames, and a frame whose document cannot be reached adds
  // nothing. Unlike the walk's text this one has no added line feeds or spaces, so hit positions
  // do not apply to it.
  return WithPrelude(R"JS(
function nodeText(node, out) {
  for (var c = node.firstChild; c; c = c.nextSibling) {
    if (c.nodeType === 3) { if (c.nodeValue) out.push(c.nodeValue); }
    else if (!HIDDEN[upperName(c)] && c.firstChild) nodeText(c, out);
  }
}
function frameText(win, out) {
  var doc = null;
  try { doc = win.document; } catch (e) { return; }
  if (!doc) return;
  if (win.frames.length > 0 && doc.body && upperName(doc.body) === 'FRAMESET') {
    for (var i = 0; i < win.frames.length; ++i) frameText(win.frames[i], out);
    return;
  }
  nodeText(doc, out);
}
var out = [];
frameText(window, out);
return out.join('');
)JS");
}

QString beginWalk() {
  // Each highlight element holds one text node, which takes the element's place and is then joined
  // with its text neighbours. With "oo" of "foobar" wrapped, "oo" first takes in "bar", then "f"
  // takes in "oobar", and the single node "foobar" is back. Skipping this would leave words split
  // over several nodes after every run.
  return WithPrelude(R"JS(
// Undo the previous run, last element first, so that each text node gets its neighbours back.
for (var i = Q.inserted.length - 1; i >= 0; --i) {
  var e = Q.inserted[i], p = e.parentNode;
  if (!p) continue;
  var c = e.firstChild;
  if (!c) { p.removeChild(e); continue; }
  p.replaceChild(c, e);
  var next = c.nextSibling;
  if (next && next.nodeType === 3 && c.nodeType === 3) { c.appendData(next.data); p.removeChild(next); }
  var prev = c.previousSibling;
  if (prev && prev.nodeType === 3 && c.nodeType === 3) { prev.appendData(c.data); p.removeChild(c); }
}
Q.inserted = []; Q.occurrences = [];
Q.text = []; Q.length = 0; Q.nodes = []; Q.starts = [];
Q.resume = document.firstChild;
Q.hits = []; Q.nextHit = 0;
)JS");
}

QString walkSlice(int sliceMs) {
  // The walk goes depth first without recursion, so it can stop at a node and continue from
  // Q.resume. Q.starts[i] is the text position where the piece of Q.nodes[i] begins. Line feeds
  // for a block's end lengthen the text but get no entry: adjacent paragraphs "ab" and "c" give
  // "\nab\n\nc\n" with starts 0, 1, 4 and 5. Both arrays must stay parallel and ascending for the
  // search in wrapSlice. The clock is read once per 256 nodes, so a slice may run somewhat past
  // its limit.
  return WithPrelude(QString("var slice = %1;").arg(sliceMs) + R"JS(
var start = performance.now(), n = Q.resume, count = 0;
function add(node, piece) { Q.nodes.push(node); Q.starts.push(Q.length); Q.text.push(piece); Q.length += piece.length; }
while (n) {
  var name = upperName(n);
  if (n.nodeType === 3) { if (n.nodeValue) add(n, n.nodeValue); }
  else if (BLOCK[name]) add(n, '\n');
  else if (name === 'TD') add(n, ' ');
  if (!HIDDEN[name] && n.firstChild) n = n.firstChild;
  else {
    while (n && !n.nextSibling) {
      n = n.parentNode;
      if (n && BLOCK[upperName(n)]) { Q.text.push('\n'); Q.length += 1; }
    }
    n = n ? n.nextSibling : null;
  }
  if ((++count & 255) === 0 && performance.now() - start >= slice) break;
}
Q.resume = n;
if (n) return {done: false};
Q.text = Q.text.join('');
return {done: true, text: Q.text};
)JS");
}

QString setHits(const QString& hitsJson, const QStringList& colours, int fontSizePercent, bool bold) {
  QStringList quoted;
  for (const QString& c : colours) quoted << JsString(c);
  // hitsJson goes in as script source, unquoted, so it must be a well-formed array; the colours
  // are quoted first. A font size of 120 turns '%3%' into '120%'.
  return WithPrelude(QString("Q.hits = %1; Q.nextHit = 0; Q.colours = [%2]; Q.fontSize = '%3%'; Q.bold = %4;")
                         .arg(hitsJson, quoted.join(','))
                         .arg(fontSizePercent)
                         .arg(bold ? "true" : "false"));
}

QString wrapSlice(int sliceMs) {
  // nodeAt finds a hit's first node by binary search, and the loop wraps the hit's share of each
  // text node it reaches. Take "one two three" starting at 10 and the hit [14,3]: from is 4 and to
  // is 7, "two" is cut out and wrapped, and the entry becomes " three" with start 17. The hit
  // [18,5] then finds "three" at offset 1. Text before a wrapped piece is no longer listed, hence
  // the ascending order of hits. A hit over several nodes gets several elements but one
  // occurrence, its first element.
  return WithPrelude(QString("var slice = %1;").arg(sliceMs) + R"JS(
var start = performance.now(), placed = [];
var XHTML = 'http://www.w3.org/1999/xhtml';
// The last node whose contribution starts at or before p.
function nodeAt(p) {
  var lo = 0, hi = Q.starts.length - 1;
  while (lo < hi) { var mid = (lo + hi + 1) >> 1; if (Q.starts[mid] <= p) lo = mid; else hi = mid - 1; }
  return lo;
}
function top(e) { var r = e.getBoundingClientRect(); return r.top + window.scrollY; }
function wrap(j, from, to, word) {
  var node = Q.nodes[j];
  if (from > 0) { node = node.splitText(from); Q.nodes[j] = node; Q.starts[j] += from; to -= from; }
  // What follows the piece stays listed under j: later hits in this node lie in it.
  var rest = to < node.nodeValue.length ? node.splitText(to) : null;
  var e = document.createElementNS(XHTML, 'span_custom');
  e.style.color = '#000000';
  e.style.backgroundColor = Q.colours[word % Q.colours.length];
  e.style.fontSize = Q.fontSize;
  if (Q.bold) e.style.fontWeight = 'bold';
  node.parentNode.replaceChild(e, node);
  e.appendChild(node);
  Q.inserted.push(e);
  Q.nodes[j] = rest || node;
  Q.starts[j] += to;
  return e;
}
while (Q.nextHit < Q.hits.length) {
  var hit = Q.hits[Q.nextHit], p = hit[0], n = hit[1], first = null;
  for (var j = nodeAt(p); j < Q.nodes.length && Q.starts[j] < p + n; ++j) {
    var node = Q.nodes[j];
    if (node.nodeType !== 3 || !node.parentNode) continue;
    var rel = p - Q.starts[j], from = Math.max(rel, 0);
    var to = Math.min(rel + n, node.nodeValue.length);
    // A text node whose text is all wrapped stays listed with its start past its end.
    if (from >= to) continue;
    var e = wrap(j, from, to, hit[2]);
    if (!first) first = e;
  }
  if (first) { Q.occurrences.push(first); placed.push([Q.nextHit, first]); }
  ++Q.nextHit;
  // The application lists each placed hit with its excerpt: a slice hands it a bounded share.
  if (performance.now() - start >= slice || placed.length >= 500) break;
}
// Measured once the slice's changes are made: one layout, not one per hit.
for (var k = 0; k < placed.length; ++k) placed[k][1] = top(placed[k][1]);
return {done: Q.nextHit >= Q.hits.length, placed: placed};
)JS");
}

// Counts pieces, not occurrences: a hit that spans two text nodes adds two.
QString highlightElementCount() { return "document.getElementsByTagName('span_custom').length"; }

QString goToOccurrence(int n) {
  // A number out of range, or an element that no longer has a parent, answers false and leaves
  // scroll position and selection alone.
  return WithPrelude(QString("var n = %1;").arg(n) + R"JS(
var e = Q.occurrences[n];
if (!e || !e.parentNode) return false;
e.scrollIntoView(true);
var s = window.getSelection();
s.removeAllRanges();
var r = document.createRange();
r.selectNodeContents(e);
s.addRange(r);
return true;
)JS");
}

// The horizontal position is passed back unchanged, so only the vertical one moves.
QString scrollTo(double y) { return QString("window.scrollTo(window.scrollX, %1)").arg(y); }

QString exportDocument() {
  // Works on a clone, so the shown page keeps its own head. Old character set declarations must go
  // because the copy is saved as UTF-8 and they could name another encoding; other http-equiv
  // entries stay. New elements take the root's namespace, which makes them fit an XHTML document
  // as well.
  return WithPrelude(R"JS(
var root = document.documentElement.cloneNode(true);
var head = null;
for (var c = root.firstChild; c; c = c.nextSibling) if (upperName(c) === 'HEAD') { head = c; break; }
if (!head) { head = document.createElementNS(root.namespaceURI, 'head'); root.insertBefore(head, root.firstChild); }
var metas = head.querySelectorAll('meta[charset], meta[http-equiv]');
for (var i = 0; i < metas.length; ++i) {
  var m = metas[i];
  if (m.hasAttribute('charset') || String(m.getAttribute('http-equiv')).toLowerCase() === 'content-type')
    m.parentNode.removeChild(m);
}
var meta = document.createElementNS(root.namespaceURI, 'meta');
meta.setAttribute('charset', 'utf-8');
head.insertBefore(meta, head.firstChild);
return root.outerHTML;
)JS");
}
}  // namespace WebPageScripts
