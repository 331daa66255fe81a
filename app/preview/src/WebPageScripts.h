// WebPageScripts: the JavaScript the web preview runs in a previewed page's DOM. Every script
// runs in the application's own script world (QWebEngineScript::ApplicationWorld): it shares
// the page's document but none of its script globals, so the page cannot see or change the
// highlighting state, and it works while the page's own scripts are off. No state here.
#pragma once

#include <QString>
#include <QStringList>

namespace WebPageScripts {
// The world every script of the preview runs in.
unsigned worldId();

// The page text for reading: the text nodes in document order, joined without separators,
// without the content of SCRIPT, STYLE, NOSCRIPT, TEMPLATE and HEAD elements; a page made of
// frames gives its frames' texts. Answers a string.
QString pageText();

// Removes the highlight elements of an earlier run (the text nodes joined again as they were)
// and starts a new walk of the document. Answers nothing.
QString beginWalk();
// Walks on for about `sliceMs` milliseconds (at least one node), building the text that the
// words are searched in: text nodes in order, a line feed where a block or line element
// begins and ends, a space before a table cell. Answers {done: false} or {done: true, text}.
QString walkSlice(int sliceMs);

// Hands over the hits to wrap, as [position, length, word index] in ascending position in the
// walk's text, with the style of each word index (`colours` are CSS colours, one per index
// modulo their count), the font size in percent and the weight.
QString setHits(const QString& hitsJson, const QStringList& colours, int fontSizePercent, bool bold);
// Wraps hits for about `sliceMs` milliseconds (at least one, at most 500 placed): each piece of a hit in its text
// node goes into a "span_custom" highlight element. Answers {done, placed: [[hit, y], …]}, one
// pair per hit that got an element, y its top in document pixels.
QString wrapSlice(int sliceMs);

// How many highlight elements the page holds.
QString highlightElementCount();
// Scrolls occurrence `n` (in the order wrapSlice placed them) to the top of the view and
// selects it. Answers whether it exists.
QString goToOccurrence(int n);
// Scrolls the page to `y` document pixels.
QString scrollTo(double y);

// The document with its highlight elements, for saving: a copy of the root element whose
// head starts with the one character set declaration "utf-8" (every other one, by charset
// attribute or by http-equiv Content-Type, removed). Answers its outer HTML.
QString exportDocument();
}  // namespace WebPageScripts
