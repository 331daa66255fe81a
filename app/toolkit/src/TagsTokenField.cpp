/*
 * Implements a tag editor that shows finished tags as tokens and has a line edit behind them for
 * the next one. Typed text is completed from the known tags and mirrored in a popover, and
 * committing turns it into a token, after which the layout and the signals follow. Loading merges
 * the tags of several files and marks those not shared by all as partial, and assigning writes the
 * result back. Focus and window activation decide through a zero-delay timer whether the popover
 * is open. Token rectangles and selected indexes refer to positions in the token list, so they are
 * refreshed or cleared when that list changes.
 */
#include "toolkit/TagsTokenField.h"
#include "toolkit/TagPopoverCloser.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QUrl>
#include <QWindow>

#include "toolkit/FileTags.h"
#include "toolkit/TagsManager.h"
#include "toolkit/TagsPopoverController.h"
#include "toolkit/TagsTokenFieldCell.h"

namespace {
constexpr int kMargin = 3;
constexpr int kSpacing = 3;
constexpr int kEditorMinWidth = 60;

// A file path from a path or a file URL text; null for anything else.
QString PathOf(const QString& entry) {
  if (entry.startsWith(QStringLiteral("file:"))) return QUrl(entry).toLocalFile();
  return entry.startsWith(u'/') ? entry : QString();
}

}  // namespace

TagsTokenField::TagsTokenField(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  mEditor = new QLineEdit(this);
  mEditor->setFrame(false);
  mEditor->setObjectName(QStringLiteral("fieldEditor"));
  // Lets this class see keys and focus changes before the editor handles them.
  mEditor->installEventFilter(this);
  mEditor->setAttribute(Qt::WA_MacShowFocusRect, false);
  setFocusProxy(mEditor);
  connect(mEditor, &QLineEdit::textEdited, this, &TagsTokenField::onTextEdited);
  // Runs 100 ms after an edit that produced no completion, to return the popover to its default
  // list.
  mResetTimer.setSingleShot(true);
  connect(&mResetTimer, &QTimer::timeout, this, &TagsTokenField::resetFilteredTokens);
  mShowTimer.setSingleShot(true);
  connect(&mShowTimer, &QTimer::timeout, this, &TagsTokenField::showPopoverIfNeeded);
  layoutTokens();
}

TagsTokenField::~TagsTokenField() {
  mShowTimer.stop();
  mResetTimer.stop();
  // The popover is a child of the window, not of this field, so it would outlive the field.
  // Deleting it also deletes the controller, which is its child.
  if (mPopoverController) {
    TagPopoverCloser::popoverClosed(mPopoverController);
    delete mPopoverController->popover();
  }
}

// Loading and assigning.

void TagsTokenField::setTagsFromFiles(const QStringList& paths) {
  // A tag stays complete only if every entry has it. With file A tagged Red and Work and file B
  // tagged Red and Trip, Red stays complete, Work turns partial when B is read, and Trip is added
  // as partial.
  TagTokenList tokens;
  bool partial = false;
  for (const QString& entry : paths) {
    const QString path = PathOf(entry);
    if (!path.isNull()) {
      // A file whose tags cannot be read counts as having none, which makes the tokens collected
      // so far partial.
      const QStringList tags = FileTags::read(path).value_or(QStringList());
      for (TagToken& token : tokens)
        if (!tags.contains(token.name())) token.setPartial(true);
      for (const QString& tag : tags) {
        const TagToken token(tag, partial);
        if (!tokens.contains(token)) tokens.append(token);
      }
    }
    // From the second entry on, a new tag is known to be missing from an earlier one.
    partial = true;
  }
  setObjectValue(tokens);
  // Loading is not an edit by the user.
  mHasBeenEdited = false;
}

QStringList TagsTokenField::assignTagsToFiles(const QStringList& paths) {
  // Includes text that was typed but not yet confirmed.
  commitCurrentToken();
  QStringList changed;
  for (const QString& entry : paths) {
    const QString path = PathOf(entry);
    if (path.isNull()) continue;
    const QStringList current = FileTags::read(path).value_or(QStringList());
    // Tags the file already has keep their order, and missing complete tokens are appended. With
    // the complete tokens Red and Trip, a file tagged Old, Red gets Red, Trip. Partial tokens are
    // not added to files that lack them.
    QStringList next;
    for (const QString& tag : current)
      if (mTokens.contains(TagToken(tag, false)) && !next.contains(tag)) next << tag;
    for (const TagToken& token : mTokens)
      if (!token.partial() && !next.contains(token.name())) next << token.name();
    // Avoids touching files whose tags would not change. The returned list holds the entries that
    // were written successfully.
    if (next == current) continue;
    if (FileTags::write(path, next)) changed << entry;
  }
  mHasBeenEdited = false;
  TagsManager::tagsManager()->updateTagListFromTags(tagNames());
  return changed;
}

void TagsTokenField::setObjectValue(const TagTokenList& tokens) {
  // The backup is what Escape goes back to.
  mObjectValueBackup = tokens;
  mTokens = tokens;
  // The selection holds indexes into the old list, which may not exist in the new one.
  mSelectedTokens.clear();
  mEditor->clear();
  mLastTextLength = 0;
  layoutTokens();
  update();
  Q_EMIT tokensChanged();
}

QStringList TagsTokenField::tagNames() const {
  QStringList names;
  for (const TagToken& token : mTokens) names << token.name();
  return names;
}

// Typing and completion.

void TagsTokenField::onTextEdited(const QString& text) {
  mHasBeenEdited = true;
  mSelectedTokens.clear();
  mResetTimer.start(100);
  // Completion is offered only when text was added at the end. Otherwise deleting the completed
  // part would bring it straight back.
  const bool grew = text.size() > mLastTextLength && mEditor->cursorPosition() == text.size();
  mLastTextLength = int(text.size());
  if (text.contains(u',')) {  // a typed comma ends the token
    // Text after the comma is dropped: "Red,x" commits "Red".
    mEditor->setText(text.left(text.indexOf(u',')));
    commitCurrentToken();
    return;
  }
  if (!grew || text.isEmpty()) return;
  mFilteredTokens = TagsManager::tagsManager()->tagsMatchingPrefix(text);
  mCurrentTokenPrefix = text;
  mCurrentTokenSuffix = QString();
  if (mPopoverController) mPopoverController->setTags(*mFilteredTokens);
  if (!mFilteredTokens->isEmpty()) {
    // If "Re" was typed and the first match is "Red", the suffix is "d" and the editor shows "Red"
    // with "d" selected, so the next key overwrites it. setText does not emit textEdited, so this
    // method is not entered again.
    mCurrentTokenSuffix = mFilteredTokens->first().mid(text.size());
    mEditor->setText(text + mCurrentTokenSuffix);
    mEditor->setSelection(int(text.size()), int(mCurrentTokenSuffix.size()));
  }
  // The completion was just updated and must not be reset by the timer started above.
  mResetTimer.stop();
  update();
}

void TagsTokenField::resetFilteredTokens() {
  mFilteredTokens.reset();
  mCurrentTokenPrefix = QString();
  mCurrentTokenSuffix = QString();
  if (mPopoverController) mPopoverController->setTags(std::nullopt);
}

// Puts a tag chosen in the popover in place of the token being typed, without committing it. The
// recorded prefix and suffix tell which part of the text belongs to that token, and a null prefix
// means that no token has been started.
void TagsTokenField::replaceCurrentTokenWith(const QString& tag) {
  const QString text = mEditor->text();
  const bool hasSelection = mEditor->hasSelectedText();
  const int location = hasSelection ? mEditor->selectionStart() : mEditor->cursorPosition();
  const int length = hasSelection ? int(mEditor->selectedText().size()) : 0;
  const int prefix = int(mCurrentTokenPrefix.size()), suffix = int(mCurrentTokenSuffix.size());
  if (!mCurrentTokenPrefix.isNull() && suffix > 0 && location >= prefix && length == suffix) {
    if (tag.size() < prefix) {
      // A tag shorter than what was typed cannot keep the typed part: it replaces the token.
      mEditor->setText(tag);
      mEditor->setCursorPosition(int(tag.size()));
      mCurrentTokenPrefix = tag;
      mCurrentTokenSuffix = QString("");
    } else {
      // Keeps the typed part unselected and selects the rest. If "Wo" was typed and completed to
      // "Work", choosing "Wonder" gives the prefix "Wo" and the selected suffix "nder".
      const int start = location - prefix;
      mEditor->setText(text.left(start) + tag + text.mid(start + prefix + suffix));
      mCurrentTokenPrefix = tag.left(prefix);
      mCurrentTokenSuffix = tag.mid(prefix);
      mEditor->setSelection(start + prefix, int(mCurrentTokenSuffix.size()));
    }
  } else if (!mCurrentTokenPrefix.isNull() && suffix == 0 && location >= prefix && length == 0) {
    // With no suffix, the token ends at the cursor. After "Red" was inserted with the cursor at 3,
    // choosing "Blue" starts at 3 - 3 = 0, replaces all of it and leaves the cursor at 4.
    const int start = std::max(0, location - prefix);
    mEditor->setText(text.left(start) + tag + text.mid(location));
    mEditor->setCursorPosition(start + int(tag.size()));
    mCurrentTokenPrefix = tag;
    mCurrentTokenSuffix = QString("");
  } else if (mCurrentTokenPrefix.isNull() && mCurrentTokenSuffix.isNull()) {
    mEditor->insert(tag);  // replaces the selection
    mCurrentTokenPrefix = tag;
    mCurrentTokenSuffix = QString("");
  }
  // Changes made by code bypass onTextEdited, so the length has to be brought up to date for its
  // growth test.
  mLastTextLength = int(mEditor->text().size());
  mHasBeenEdited = true;
}

void TagsTokenField::commitCurrentToken() {
  QString name = mEditor->text().trimmed();
  name.remove(u',');
  // Read before the popover is reset further down, which clears the selection. The highlighted tag
  // wins over the typed text, but not when the editor is blank.
  const QString selected = mPopoverController ? mPopoverController->selectedTag() : QString();
  if (!selected.isEmpty() && !name.isEmpty()) {
    name = selected;
  } else if (!name.isEmpty()) {
    // A typed known tag keeps its known spelling.
    for (const QString& known : TagsManager::tagsManager()->allTags())
      if (known.compare(name, Qt::CaseInsensitive) == 0) name = known;
  }
  // The typing state is cleared even for a blank name, which then returns without a signal.
  mEditor->clear();
  mLastTextLength = 0;
  mCurrentTokenPrefix = QString();
  mCurrentTokenSuffix = QString();
  mFilteredTokens.reset();
  if (name.isEmpty()) return;
  const int existing = int(mTokens.indexOf(TagToken(name, false)));
  if (existing >= 0) mTokens[existing].setPartial(false);  // typed again: for every file
  else mTokens.append(TagToken(name, false));
  mHasBeenEdited = true;
  if (mPopoverController) mPopoverController->setTags(std::nullopt);
  layoutTokens();
  update();
  Q_EMIT tokensChanged();
}

void TagsTokenField::restoreBackup() {
  if (!mObjectValueBackup) return;
  // A copy is needed because setObjectValue assigns to the backup while reading its argument.
  const TagTokenList backup = *mObjectValueBackup;
  setObjectValue(backup);
  mEditor->setCursorPosition(int(mEditor->text().size()));
  mFilteredTokens.reset();
  mCurrentTokenPrefix = QString();
  mCurrentTokenSuffix = QString();
  if (mPopoverController) mPopoverController->setTags(std::nullopt);
  mHasBeenEdited = false;
}

void TagsTokenField::removeSelectedTokens() {
  QList<int> indexes = mSelectedTokens.values();
  // Removes from the highest index down so that the remaining indexes stay correct. With 1 and 3
  // selected, removing 1 first would move the token at 3 to 2.
  std::sort(indexes.begin(), indexes.end(), std::greater<int>());
  for (int index : indexes) mTokens.removeAt(index);
  mSelectedTokens.clear();
  mHasBeenEdited = true;
  layoutTokens();
  update();
  Q_EMIT tokensChanged();
}

// Returns true when the key is used up here, and false when the line edit should process it as
// well.
bool TagsTokenField::handleEditorKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (mPopoverController)
        if (auto tag = mPopoverController->selectNext(event->key() == Qt::Key_Up ? -1 : 1))
          replaceCurrentTokenWith(*tag);
      return true;  // consumed, with or without a popover
    }
    case Qt::Key_Escape:
      restoreBackup();
      // The key is passed on, so the surroundings can react to Escape too.
      return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // With nothing typed, Return is left to others, such as a dialog's default button.
      if (mEditor->text().isEmpty()) return false;
      commitCurrentToken();
      return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      // While there is text, these keys edit it. In an empty editor, the first Backspace selects
      // the last token and the second removes it, while Delete acts only on tokens already
      // selected.
      if (!mEditor->text().isEmpty()) return false;
      if (!mSelectedTokens.isEmpty()) removeSelectedTokens();
      else if (!mTokens.isEmpty() && event->key() == Qt::Key_Backspace) mSelectedTokens = {int(mTokens.size()) - 1};
      update();
      return true;
    default:
      // Typing a character drops the token selection, while keys without text, such as Shift, keep
      // it.
      if (!mSelectedTokens.isEmpty() && !event->text().isEmpty()) {
        mSelectedTokens.clear();
        update();
      }
      return false;
  }
}

// The popover.

void TagsTokenField::scheduleShowPopoverIfNeeded() { mShowTimer.start(0); }

// Runs from the timer, when a series of focus and activation events has settled, and looks at the
// final state.
void TagsTokenField::showPopoverIfNeeded() {
  if (mEditor->hasFocus() && mInKeyWindow && isVisible()) showPopover();
  else hidePopover();
}

void TagsTokenField::showPopover() {
  if (mPopoverController) return;
  // A tooltip window that is shown without activation leaves the keyboard focus in the editor.
  auto* popover = new QFrame(window(), Qt::ToolTip | Qt::FramelessWindowHint);
  popover->setAttribute(Qt::WA_ShowWithoutActivating);
  popover->setFrameShape(QFrame::Box);
  popover->setObjectName(QStringLiteral("tagsPopover"));
  mPopoverController = new TagsPopoverController(this, popover);
  mPopoverController->adjustHeight();
  mPopoverController->placeUnderField();
  popover->show();
  mEditor->setCursorPosition(int(mEditor->text().size()));
  TagPopoverCloser::popoverOpened(mPopoverController);
}

void TagsTokenField::hidePopover() {
  if (!mPopoverController) return;
  TagPopoverCloser::popoverClosed(mPopoverController);
  QFrame* popover = mPopoverController->popover();
  // Cleared before hiding, so a nested call returns at the top. The deferred deletion keeps the
  // controller valid for callers still using it.
  mPopoverController = nullptr;
  popover->hide();
  popover->deleteLater();
  Q_EMIT editingEnded();
}

// The field can end up in another window, so the filter is moved from the old window to the new
// one and the activation state is read afresh.
void TagsTokenField::watchWindow() {
  QWidget* current = window();
  if (current == mWatchedWindow) return;
  if (mWatchedWindow) mWatchedWindow->removeEventFilter(this);
  mWatchedWindow = current;
  if (current) current->installEventFilter(this);
  mInKeyWindow = current && current->isActiveWindow();
}

bool TagsTokenField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mEditor) {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (handleEditorKey(static_cast<QKeyEvent*>(event))) return true;
        break;
      case QEvent::FocusIn:
        scheduleShowPopoverIfNeeded();
        break;
      case QEvent::FocusOut:
        // Opening a popup such as a context menu, or switching to another window, does not end
        // typing, so the unfinished token is kept. Other losses of focus commit it.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
          commitCurrentToken();
        scheduleShowPopoverIfNeeded();
        break;
      default:
        break;
    }
  } else if (watched == mWatchedWindow) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
      mInKeyWindow = event->type() == QEvent::WindowActivate;
      scheduleShowPopoverIfNeeded();
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      // The popover is a separate window and does not follow its parent by itself.
      if (mPopoverController) mPopoverController->placeUnderField();
    }
  }
  return QFrame::eventFilter(watched, event);
}

// Layout and drawing.

int TagsTokenField::layoutHeight(int width, QVector<QRectF>* rects, QRect* editorRect) const {
  // Places tokens from left to right and wraps like text. With left 3, right 197 and widths 80, 80
  // and 50, the tokens start at 3 and 86, and the third would end at 169 + 50 = 219, so it goes to
  // the next line. The editor follows at 56 and is 141 wide.
  const QMargins frame = contentsMargins();
  const qreal left = frame.left() + kMargin, right = width - frame.right() - kMargin;
  const QFontMetrics metrics(font());
  const qreal lineHeight = std::max<qreal>(metrics.height() + 5, TagsTokenFieldCell::tokenSize(font(), "X").height());
  qreal x = left, y = frame.top() + kMargin;
  for (const TagToken& token : mTokens) {
    QSizeF size = TagsTokenFieldCell::tokenSize(font(), token.name());
    size.setWidth(std::min(size.width(), right - left));
    // The first token on a line never wraps, since the next line would be no wider. Its width was
    // limited above.
    if (x > left && x + size.width() > right) {
      x = left;
      y += lineHeight + kSpacing;
    }
    if (rects) rects->append(QRectF(QPointF(x, y + (lineHeight - size.height()) / 2), size));
    x += size.width() + kSpacing;
  }
  // The editor needs a minimum of free space, or it moves to a line of its own.
  if (x > left && x + kEditorMinWidth > right) {
    x = left;
    y += lineHeight + kSpacing;
  }
  if (editorRect) *editorRect = QRect(int(x), int(y), std::max(10, int(right - x)), int(lineHeight));
  return int(y + lineHeight + kMargin + frame.bottom());
}

void TagsTokenField::layoutTokens() {
  mTokenRects.clear();
  QRect editorRect;
  const int height = layoutHeight(width(), &mTokenRects, &editorRect);
  mEditor->setGeometry(editorRect);
  // Asks the parent layout for a new height, but only on a difference, which keeps resizing from
  // triggering itself over and over.
  if (height != this->height()) updateGeometry();
}

QRectF TagsTokenField::tokenRect(int index) const {
  return index >= 0 && index < mTokenRects.size() ? mTokenRects[index] : QRectF();
}

// Uses the same calculation as the real layout but stores nothing, so size queries leave the
// tokens in place.
int TagsTokenField::heightForWidth(int width) const { return layoutHeight(width, nullptr, nullptr); }
QSize TagsTokenField::sizeHint() const { return QSize(260, heightForWidth(260)); }
QSize TagsTokenField::minimumSizeHint() const { return QSize(80, heightForWidth(80)); }

void TagsTokenField::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  layoutTokens();
  if (mPopoverController) mPopoverController->placeUnderField();
}

void TagsTokenField::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  watchWindow();
  layoutTokens();
}

void TagsTokenField::mousePressEvent(QMouseEvent* event) {
  const QPointF where = event->position();
  int hit = -1;
  for (int i = 0; i < mTokenRects.size(); ++i)
    if (mTokenRects[i].contains(where)) hit = i;
  if (hit >= 0) {
    // The hit index stays valid because a commit appends a token or changes one in place, and does
    // not remove any.
    commitCurrentToken();
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
      // remove returns false if the token was not selected, which makes this a toggle.
      if (!mSelectedTokens.remove(hit)) mSelectedTokens.insert(hit);
    } else {
      mSelectedTokens = {hit};
    }
  } else {
    mSelectedTokens.clear();
  }
  mEditor->setFocus(Qt::MouseFocusReason);
  update();
  QFrame::mousePressEvent(event);
}

void TagsTokenField::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const qreal scale = devicePixelRatioF();
  // Both sizes are checked, so a token without a rectangle is left out instead of causing an
  // out-of-range access.
  for (int i = 0; i < mTokens.size() && i < mTokenRects.size(); ++i)
    TagsTokenFieldCell::drawToken(&painter, mTokenRects[i], mTokens[i], mSelectedTokens.contains(i), font(), scale);
}
