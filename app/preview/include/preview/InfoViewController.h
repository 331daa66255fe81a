// InfoViewController: the info pane of a search tab's preview: what the selected result rows
// are: their path (the common part of several, ending in "…"), the kind (or, for one
// document, one of its metadata attributes chosen from the "Show" pop-up, remembered in
// "LastSelectedSpotlightAttribute"), the total size, and for one file its creation and
// modification dates and its tags. The engine describes the rows; the first file is looked up
// on the disk off the main thread; the attributes come with the row's content, asked of the
// engine (only the answer to the last request is taken). Owned by its parent widget; main
// thread only.
#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include "preview/InfoFileFacts.h"
#include "search/ContentReceiver.h"
#include "searchcenter/QVTypes.h"

class QComboBox;
class QLabel;
class SearchTab;

// One selected row as the engine describes it.
struct InfoRow {
  QString path;
  uint64_t size = 0;
  bool reachable = false;  // its source's files are files of this machine
};

class InfoViewController : public QWidget, public ContentReceiver {
  Q_OBJECT
public:
  explicit InfoViewController(SearchTab* tab, QWidget* parent = nullptr);
  ~InfoViewController() override;

  // The tab's selection changed: describes `rows` of the tab's search.
  void updateInfo(const QList<int>& rows);
  // Shows `described` (the rows the engine could describe) of `selectedCount` selected rows;
  // with one row and `contentRow` 0 or more, its attributes are asked of the engine.
  void showRows(const QList<InfoRow>& described, int selectedCount, int contentRow = -1);

  // The longest common start of the paths cut after its last "/", with "…"; the path
  // itself for one, empty for none.
  static QString commonPath(const QStringList& paths);
  // The attributes of a document's metadata text ("key＝value" entries joined by "‖", list
  // values joined by "⦚"), named from the catalogue (the key when it has no name): named ones
  // first, then by name.
  struct Attribute {
    QString key, name, value;
  };
  static QList<Attribute> parseAttributes(const QString& text);

  QLabel* pathField() const { return mPath; }
  QLabel* kindField() const { return mKind; }
  QLabel* sizeField() const { return mSize; }
  QLabel* createdField() const { return mCreated; }
  QLabel* modifiedField() const { return mModified; }
  QLabel* tagsField() const { return mTags; }
  QComboBox* attributePopUp() const { return mAttributes; }
  // The first file's facts are read and shown.
  bool factsPending() const { return mFacts.isRunning(); }

  // ContentReceiver: only the answer to the last request is read.
  void receivedContentForPath(const QString& path, int64_t sourceID, uint64_t documentID, const QString& text,
                              const QString& title, const QString& people, const QString& keywords,
                              const QString& otherMetadata, const QString& spotlightMetadata,
                              const QString& displayName, const QString& tags, uint32_t tag) override;
  // Shows a document's attributes text (as the content answer brings it).
  void showAttributes(const QString& spotlightMetadata);

signals:
  void factsShown();

private:
  void attributeChosen(int index, bool byUser);
  void factsRead();

  QPointer<SearchTab> mTab;
  QLabel *mPath, *mKind, *mSize, *mCreated, *mModified, *mTags;
  QComboBox* mAttributes;
  QFutureWatcher<InfoFileFacts> mFacts;
  uint64_t mRun = 0;
  QString mKindString;
  QMap<QString, QString> mAttributeValues;
  QString mLastSelectedAttribute;
  uint32_t mRequestMatchContentTag = 0;
  bool mContentReceiverRegistered = false;
  bool mSingleRow = false;
};
