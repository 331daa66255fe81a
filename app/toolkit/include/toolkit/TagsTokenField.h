// TagsTokenField: the field in which the user edits the tags of one or more files, each
// tag one token. Tags on every file are ordinary tokens; tags on some of them are partial
// tokens, drawn lighter and never added to files that lack them. While the field is edited
// in the active window a popover under it lists the tags matching the typed text (or the
// sidebar tags, with a last row "Show All…"), each with its colour badge; Up and Down move
// through that list and put the highlighted tag into the field; typing completes inline.
// Comma, Return or leaving the field ends a token; Backspace in an empty editor selects,
// then removes, the last token; Escape restores the tokens last given to the field.
//
// The text being typed lives in an embedded QLineEdit (the field editor). Tag names,
// colours and completions come from TagsManager. Main thread only.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <optional>

#include "toolkit/TagToken.h"
#include "toolkit/TagsPopoverController.h"

class QApplication;
class QLineEdit;


class TagsTokenField : public QFrame {
  Q_OBJECT
public:
  explicit TagsTokenField(QWidget* parent = nullptr);
  ~TagsTokenField() override;

  // Loads the tags of the files (other entries are skipped); clears hasBeenEdited.
  void setTagsFromFiles(const QStringList& paths);
  // Writes the field's tags to the files; answers the paths whose tags changed (files that
  // already hold exactly the new list are not written). Clears hasBeenEdited and adds the
  // field's tag names to TagsManager.
  QStringList assignTagsToFiles(const QStringList& paths);

  // The tokens; setting them also keeps a backup (restored by Escape).
  const TagTokenList& objectValue() const { return mTokens; }
  void setObjectValue(const TagTokenList& tokens);
  QStringList tagNames() const;

  bool hasBeenEdited() const { return mHasBeenEdited; }
  bool showingAllKnownTags() const { return mShowingAllKnownTags; }
  void setShowingAllKnownTags(bool showing) { mShowingAllKnownTags = showing; }

  QLineEdit* fieldEditor() const { return mEditor; }
  TagsPopoverController* popoverController() const { return mPopoverController; }
  bool isPopoverShown() const { return mPopoverController != nullptr; }
  const QSet<int>& selectedTokens() const { return mSelectedTokens; }
  // The rectangle of token `index` in field coordinates.
  QRectF tokenRect(int index) const;

  void showPopoverIfNeeded();
  void showPopover();
  void hidePopover();
  void resetFilteredTokens();
  void replaceCurrentTokenWith(const QString& tag);
  // Ends the token being typed (as a comma does).
  void commitCurrentToken();


  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

Q_SIGNALS:
  // The popover closed: editing of the field ended (the owner may assign the tags now).
  void editingEnded();
  void tokensChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void onTextEdited(const QString& text);
  bool handleEditorKey(QKeyEvent* event);
  void restoreBackup();
  void removeSelectedTokens();
  void layoutTokens();
  int layoutHeight(int width, QVector<QRectF>* rects, QRect* editorRect) const;
  void scheduleShowPopoverIfNeeded();
  void watchWindow();

  TagTokenList mTokens;
  QSet<int> mSelectedTokens;
  QVector<QRectF> mTokenRects;
  QLineEdit* mEditor;
  std::optional<QStringList> mFilteredTokens;
  QString mCurrentTokenPrefix;  // null: none
  QString mCurrentTokenSuffix;  // null: none
  std::optional<TagTokenList> mObjectValueBackup;
  QPointer<TagsPopoverController> mPopoverController;
  bool mHasBeenEdited = false;
  bool mInKeyWindow = false;
  bool mShowingAllKnownTags = false;
  int mLastTextLength = 0;
  QPointer<QWidget> mWatchedWindow;
  QTimer mResetTimer;
  QTimer mShowTimer;
};
