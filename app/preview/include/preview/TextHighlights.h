// TextHighlights: the hit colours of a text view, kept as extra formats of the blocks' layouts
// (as a syntax highlighter keeps its colours) rather than as formats of the document, so that
// colouring never edits the text (no undo, no change signals). A block not laid out yet takes
// its colours when it is laid out; the layout hears of new formats of blocks not laid out yet
// only once the colouring is done (layOutRest lays the text out again from the top, a step at
// a time), so colouring hits in ascending order lays out nothing below what is shown. Owned by
// its MoreTextView; main thread only.
#pragma once

#include <QList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>
#include <utility>
#include <vector>

class QTextDocument;

class TextHighlights {
public:
  // Colours that would have the document lay out more than this at once make it lay the whole
  // text out again from the top instead, a step at a time (else the window would be held).
  static constexpr int kLongestSyncRelayout = 128 * 1024;

  struct Range {
    int position = 0;
    int length = 0;
    QTextCharFormat format;  // merged over the document's own format
  };

  explicit TextHighlights(QTextDocument* document) : mDocument(document) {}

  // Adds colours, in ascending position. Returns true when the whole text is being laid out
  // again (see kLongestSyncRelayout).
  bool add(const QList<Range>& ranges);
  // Removes every colour; returns true as add() does.
  bool clear();
  // Lays out the blocks a colouring left without lines below the last coloured one (see the
  // .cpp), at once when they are few, else by laying the whole text out again from the top;
  // returns true in the second case. Called once the colouring is done.
  bool layOutRest();
  // The document is about to get a new text (or just got one): the colours go with its blocks.
  void forget();
  // Where the laid-out blocks (the first ones) end; 0 when none is.
  static int laidOutEnd(const QTextDocument* document);

  bool isEmpty() const { return mBlocks.empty(); }
  // The document's own format of the character at `position` (laying nothing out).
  QTextCharFormat documentFormatAt(int position) const;
  // The format the character at `position` is drawn with: the document's, with the colour
  // over it merged in.
  QTextCharFormat formatAt(int position) const;

private:
  void setFormats(const QTextBlock& block, const QList<QTextLayout::FormatRange>& formats);
  // Gives the blocks (ascending) their new formats.
  bool apply(const std::vector<std::pair<QTextBlock, QList<QTextLayout::FormatRange>>>& blocks);
  // Drops every line of the text, which the document then lays out again from the top.
  bool relayOutEverything();

  QTextDocument* mDocument;
  std::vector<int> mBlocks;  // numbers of the blocks with colours, ascending
  int mNotedFrom = -1, mNotedTo = 0;  // blocks with new formats the layout was not told of
};
