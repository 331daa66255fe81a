// FoundFileCommands: what a search tab does to its selected found files beside the toolbar's
// actions: opening them with a chosen application, showing one enclosing folder, renaming one
// file (a save dialog over the window; on success the indexes are told of the old and the new
// path in one update), choosing the text extractor of PDF files (the extended attribute the
// crawler reads; the user updates the index afterwards), updating the files in their indexes
// now, and stepping the selection to the previous or next found file. Rows whose infos the
// engine lacks, and files of sources this machine cannot reach, are skipped without a word.
// Owned by its tab; main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "searchcenter/QVTypes.h"

#include <QFileDialog>
class QWidget;
class SearchTab;

class FoundFileCommands : public QObject {
  Q_OBJECT
public:
  // The per-file extractor choice and its values; the tags of the accessory view's controls.
  static constexpr const char* kExtractorAttribute = "user.com.hvnsoft.quorval.extractor";
  enum ExtractorTag { kNoForcedExtractor = 0, kSpotlightExtractor = 1, kXpdfExtractor = 2 };

  explicit FoundFileCommands(SearchTab* tab);

  // Opens each selected file with the application of that desktop file id.
  void contextOpenWith(const QString& applicationId);
  // Shows `path` (a folder of the Reveal submenu) in the file manager.
  void contextReveal(const QString& path);

  // Renames the one selected file through a save dialog (open until answered).
  void rename();
  QFileDialog* renamePanel() const { return mRenamePanel; }

  // Forces (or no longer forces) the extractor of the selected PDF files, as the control
  // chosen in the alert's accessory view (object name "chooseExtractorView", made for each
  // alert with the last choice selected) says.
  void chooseExtractor();
  void chooseExtractorFAQ();

  // Tells the index of each selected file that it changed.
  void reindexNow();

  // The row above or below becomes the only selected one (exactly one selected, and that row
  // exists).
  void previousFoundFile() { changeFoundFile(-1); }
  void nextFoundFile() { changeFoundFile(+1); }
  void changeFoundFile(int step);
  bool canChangeFoundFile(int step) const;

signals:
  // A rename was carried out (the indexes were told).
  void renamed(const QString& oldPath, const QString& newPath);

private:
  QWidget* makeChooseExtractorView();
  void renameTo(const QString& oldPath, const QString& newPath, QVServerSettingsRef server);

  SearchTab* mTab;
  int mExtractorTag = kNoForcedExtractor;  // the last control chosen in the accessory view
  QPointer<QFileDialog> mRenamePanel;
};
