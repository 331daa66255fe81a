#include "preview/TextHighlights.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace {
bool LaidOut(const QTextBlock& block) { return block.isValid() && block.layout() && block.layout()->lineCount() > 0; }
}  // namespace

int TextHighlights::laidOutEnd(const QTextDocument* document) {
  // The document lays out from the top: the laid-out blocks are the first ones.
  int low = 0, high = document->blockCount() - 1, last = -1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    if (LaidOut(document->findBlockByNumber(middle))) {
      last = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (last < 0) return 0;
  const QTextBlock block = document->findBlockByNumber(last);
  return block.position() + block.length();
}

void TextHighlights::setFormats(const QTextBlock& block, const QList<QTextLayout::FormatRange>& formats) {
  // The block's lines go with its old formats, and the document notes the block as changed;
  // that note reaches the layout with the next markContentsDirty, as one span from the first
  // block noted to the last, which the layout then lays out at once, down to its end.
  block.layout()->setFormats(formats);
  const int from = block.position(), to = block.position() + block.length();
  mNotedFrom = mNotedFrom < 0 ? from : std::min(mNotedFrom, from);
  mNotedTo = std::max(mNotedTo, to);
}

bool TextHighlights::apply(const std::vector<std::pair<QTextBlock, QList<QTextLayout::FormatRange>>>& blocks) {
  // The last laid-out block is where the layout stopped, below what is shown: losing its lines
  // it is simply not laid out any more (the layout takes it up with the noted blocks).
  const int laidOutEnd = TextHighlights::laidOutEnd(mDocument);
  const int lastLaidOut = laidOutEnd > 0 ? mDocument->findBlock(laidOutEnd - 1).blockNumber() : -1;
  bool laidOut = false;
  for (const auto& [block, formats] : blocks) {
    laidOut |= LaidOut(block) && block.blockNumber() != lastLaidOut;
    setFormats(block, formats);
  }
  if (mNotedFrom < 0) return false;
  // A note reaches the layout with the next change it hears of (moving the cursor is one),
  // and the layout then lays out from where it stands down to the last block noted, at once.
  // Notes of blocks not laid out yet wait (the colouring ends by laying the text out again
  // from the top, see layOutRest), so colouring lays nothing out below what is shown; a
  // laid-out block lost its lines and is laid out again now, or, when that would be long, the
  // whole text is laid out again from the top, a step at a time.
  if (!laidOut) return false;
  const int from = std::min(laidOutEnd, mNotedFrom);
  if (mNotedTo - from > kLongestSyncRelayout) return relayOutEverything();
  mDocument->markContentsDirty(from, 0);  // joins the noted span
  mNotedFrom = -1;
  mNotedTo = 0;
  return false;
}

bool TextHighlights::add(const QList<Range>& ranges) {
  std::vector<std::pair<QTextBlock, QList<QTextLayout::FormatRange>>> blocks;
  for (const Range& range : ranges) {
    int position = range.position, remaining = range.length;
    // A hit over a line end is coloured in each block it runs through.
    while (remaining > 0) {
      const QTextBlock at = mDocument->findBlock(position);
      if (!at.isValid()) break;
      if (blocks.empty() || blocks.back().first != at) blocks.emplace_back(at, at.layout()->formats());
      const int start = position - at.position();
      const int length = std::min(remaining, at.length() - 1 - start);
      if (length > 0) blocks.back().second.append({start, length, range.format});
      const int step = std::max(1, at.length() - start);
      position += step;
      remaining -= step;
    }
  }
  for (const auto& [block, formats] : blocks) {
    const auto at = std::lower_bound(mBlocks.begin(), mBlocks.end(), block.blockNumber());
    if (at == mBlocks.end() || *at != block.blockNumber()) mBlocks.insert(at, block.blockNumber());
  }
  return apply(blocks);
}

bool TextHighlights::clear() {
  std::vector<std::pair<QTextBlock, QList<QTextLayout::FormatRange>>> blocks;
  for (int number : mBlocks) {
    const QTextBlock block = mDocument->findBlockByNumber(number);
    if (block.isValid()) blocks.emplace_back(block, QList<QTextLayout::FormatRange>());
  }
  mBlocks.clear();
  return apply(blocks);
}

bool TextHighlights::layOutRest() {
  // Told of a change while laying out from the top, the layout takes the blocks below the
  // change that it had not reached for laid out: they stay without lines until told again.
  // Notes left waiting reach the layout by laying the text out again from the top, a step at a
  // time: telling it of them would lay out down to the last one at once.
  const QTextBlock last = mDocument->lastBlock();
  if (mNotedFrom >= 0 && !mDocument->pageSize().isNull()) return relayOutEverything();
  if (!last.isValid() || LaidOut(last) || mDocument->pageSize().isNull()) return false;
  const int end = TextHighlights::laidOutEnd(mDocument), length = mDocument->characterCount() - end;
  if (length > kLongestSyncRelayout) return relayOutEverything();
  mDocument->markContentsDirty(end, length);
  return false;
}

void TextHighlights::forget() {
  // The notes would reach the layout with the new text's change, as a change of the new text.
  if (mNotedFrom >= 0) relayOutEverything();
  mBlocks.clear();
}

bool TextHighlights::relayOutEverything() {
  // Without a page size the document drops every line and lays nothing out, so the notes
  // reach it for free; the page size back, it lays itself out from the top, a step at a time.
  const QSizeF size = mDocument->pageSize();
  {
    // The view must not hear of the empty page size: it would give the document its width
    // back at once and so lay it out with the notes.
    const QSignalBlocker quiet(mDocument->documentLayout());
    mDocument->setPageSize(QSizeF());
    mDocument->markContentsDirty(0, 0);
  }
  mDocument->setPageSize(size);
  mNotedFrom = -1;
  mNotedTo = 0;
  return true;
}

QTextCharFormat TextHighlights::documentFormatAt(int position) const {
  // From the block's fragments: a cursor put there would lay the document out down to it.
  const QTextBlock block = mDocument->findBlock(position);
  for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().contains(position)) return it.fragment().charFormat();
  return block.charFormat();
}

QTextCharFormat TextHighlights::formatAt(int position) const {
  QTextCharFormat format = documentFormatAt(position);
  const QTextBlock block = mDocument->findBlock(position);
  if (!block.isValid() || !block.layout()) return format;
  const int inBlock = position - block.position();
  for (const QTextLayout::FormatRange& range : block.layout()->formats())
    if (inBlock >= range.start && inBlock < range.start + range.length) format.merge(range.format);
  return format;
}
