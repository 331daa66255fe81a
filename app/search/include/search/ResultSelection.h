// ResultSelection: what the commands on found files know of a tab's selected results,
// computed when the selection changes: whether some, one, all-reachable files are selected,
// whether the single selected file still exists, and the selected files for the quick
// preview. Reachability is judged from the first 99 selected rows whose infos are known
// (rows without infos are passed over); without a local indexer nothing counts as reachable.
// Whether the one file exists is asked off the main thread (a file on a stalled mount must
// not freeze the window): the flag stays false until the answer, and an answer for an
// earlier selection is dropped. Owned by its tab; main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include "searchcenter/QVTypes.h"

class ResultSelection : public QObject {
  Q_OBJECT
public:
  // The most selected rows examined for reachability.
  static constexpr int kMaxExaminedRows = 99;

  explicit ResultSelection(QObject* parent = nullptr);

  // The selection is now `rows` (ascending) of `search`; `localIndexer`: the application
  // has its local indexer (files of this machine can be found at all).
  void selectionChanged(QVSearchRef search, const QList<int>& rows, bool localIndexer);

  bool someFileSelected() const { return mSomeFileSelected; }
  bool singleFileSelected() const { return mSingleFileSelected; }
  bool singleFileSelectedAndExists() const { return mSingleFileSelectedAndExists; }
  bool someFileSelectedAndAllAreAccessible() const { return mSomeFileSelectedAndAllAreAccessible; }
  // The paths of the selected rows whose infos are known, in row order.
  const QStringList& quickLookItems() const { return mQuickLookItems; }

signals:
  // A flag changed after the selection did (the single file's existence came).
  void flagsChanged();

private:
  void checkExists(const QString& path);

  bool mSomeFileSelected = false;
  bool mSingleFileSelected = false;
  bool mSingleFileSelectedAndExists = false;
  bool mSomeFileSelectedAndAllAreAccessible = false;
  QStringList mQuickLookItems;
  quint64 mGeneration = 0;
};
