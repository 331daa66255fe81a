/*
 * Acts on the files selected in a search tab: opens them with an application, renames one, sets
 * the parser for PDFs, has files indexed again, or steps the selection to a nearby row. The
 * selected rows are read afresh for each command and turned into files through MatchFiles.
 * Renaming takes two steps, a panel that opens without blocking and renameTo once a name is
 * chosen. A rename on disk comes before the engine is told of it, so the index follows what really
 * happened.
 */
#include "search/FoundFileCommands.h"

#include <sys/xattr.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "search/MatchFiles.h"
#include "search/ResultSelection.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"
#include "shell/SupportInfo.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/DisableSubviews.h"
#include "toolkit/FileContextual.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// A translation is looked up by context and English text together, so changing either the context
// name or a literal loses it.
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
QString TrConfirm(const char* english) { return QCoreApplication::translate("ConfirmAction", english); }

// The selected rows' files, in row order, that this machine can reach.
QList<MatchFile> ReachableSelectedFiles(const SearchTab* tab) {
  QList<MatchFile> files;
  for (int row : tab->resultViews()->selectedResultRows()) {
    std::optional<MatchFile> file = MatchFiles::fileOfRow(tab->search(), row);
    if (file && file->reachable) files << *file;
  }
  return files;
}

// Sets or (an empty value) removes the extractor choice of one file; a file that refuses
// (no write permission, no extended attributes there) is left as it is.
void WriteExtractorChoice(const QString& path, const QByteArray& value) {
  const QByteArray file = QFile::encodeName(path);
  if (value.isEmpty()) {
    removexattr(file.constData(), FoundFileCommands::kExtractorAttribute);
  } else {
    // Flags of 0 create the attribute or replace an earlier choice.
    setxattr(file.constData(), FoundFileCommands::kExtractorAttribute, value.constData(), size_t(value.size()), 0);
  }
}
}  // namespace

FoundFileCommands::FoundFileCommands(SearchTab* tab) : QObject(tab), mTab(tab) {}

// Each button writes its tag to mExtractorTag when it is switched on, so chooseExtractor reads the
// choice from there and needs no access to the view after the alert. The same field preselects a
// button the next time.
QWidget* FoundFileCommands::makeChooseExtractorView() {
  auto* view = new QWidget;
  view->setObjectName("chooseExtractorView");
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  const std::pair<const char*, int> choices[] = {
      {"The desktop’s metadata importer", kSpotlightExtractor},
      {"The built-in PDF parser", kXpdfExtractor},
      {"The preferred parser (no forced choice)", kNoForcedExtractor},
  };
  for (const auto& [title, tag] : choices) {
    auto* radio = new QRadioButton(Tr(title), view);
    DisableSubviews::setTag(radio, tag);
    connect(radio, &QRadioButton::toggled, this, [this, tag = tag](bool on) {
      // A change of choice toggles two buttons, the one going off and the one going on; only the
      // latter may set the tag.
      if (on) mExtractorTag = tag;
    });
    layout->addWidget(radio);
  }
  // Comes after the loop because it finds the button by the tag set there.
  DisableSubviews::selectControlSubviewWithTag(view, mExtractorTag);
  auto* faq = new QPushButton(Tr("About the PDF Parsers…"), view);
  faq->setAccessibleName(Tr("About the PDF Parsers"));
  connect(faq, &QPushButton::clicked, this, &FoundFileCommands::chooseExtractorFAQ);
  layout->addWidget(faq, 0, Qt::AlignLeft);
  return view;
}

void FoundFileCommands::contextOpenWith(const QString& applicationId) {
  // Open With asks only for files the engine knows; the application itself tells whether it
  // can reach them.
  QStringList paths;
  for (int row : mTab->resultViews()->selectedResultRows())
    if (std::optional<MatchFile> file = MatchFiles::fileOfRow(mTab->search(), row)) paths << file->path;
  if (!paths.isEmpty()) FileContextual::openWithApplication(applicationId, paths);
}

void FoundFileCommands::contextReveal(const QString& path) { RevealInFinder(path); }

void FoundFileCommands::rename() {
  const QList<MatchFile> files = ReachableSelectedFiles(mTab);
  // Renaming needs exactly one reachable file, and a panel still held in mRenamePanel keeps a
  // second one from opening.
  if (files.size() != 1 || mRenamePanel) return;
  const MatchFile file = files.first();
  auto* panel = new QFileDialog(mTab->window());
  panel->setObjectName("renamePanel");
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setOption(QFileDialog::DontUseNativeDialog);
  // The file system refuses a name already taken; nothing is ever replaced.
  panel->setOption(QFileDialog::DontConfirmOverwrite);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setWindowTitle(Tr("Rename"));
  panel->setLabelText(QFileDialog::Accept, Tr("Rename"));
  panel->setDirectory(QFileInfo(file.path).absolutePath());
  panel->selectFile(QFileInfo(file.path).fileName());
  panel->setWindowModality(Qt::WindowModal);
  // The file is captured by value, so the new name goes to the file the panel was opened for,
  // whatever is selected when the panel is accepted.
  connect(panel, &QFileDialog::fileSelected, this,
          [this, file](const QString& chosen) { renameTo(file.path, chosen, file.server); });
  mRenamePanel = panel;
  panel->open();
}

void FoundFileCommands::renameTo(const QString& oldPath, const QString& newPath, QVServerSettingsRef server) {
  // Accepting the panel with the name unchanged is no error. Without this line the exists() test
  // below would find the file itself and report a failure.
  if (QFileInfo(oldPath).absoluteFilePath() == QFileInfo(newPath).absoluteFilePath()) return;
  // rename(2) would replace an existing file (or empty folder): a name taken is a failure.
  if (QFileInfo::exists(newPath) || !QDir().rename(oldPath, newPath)) {
    ModernRunAlertPanel(TrConfirm("An error occurred when renaming the file."), QString(), LocalizableTr::tr("Cancel"));
    return;
  }
  // The old path comes first, then the new one. This is reached only after the rename has
  // succeeded, so the index never hears of a move that did not take place.
  SearchEngineCalls::shared().updatePathsForRelevantCollections(
      sSearchCenterRef, server, {oldPath.toStdString(), newPath.toStdString()});
  emit renamed(oldPath, newPath);
}

void FoundFileCommands::chooseExtractor() {
  QStringList pdfs;
  // The test goes by the extension alone, in either case: “Report.PDF” is taken, a PDF named
  // “Report” is not.
  for (const MatchFile& file : ReachableSelectedFiles(mTab))
    if (QFileInfo(file.path).suffix().compare("pdf", Qt::CaseInsensitive) == 0) pdfs << file.path;
  if (pdfs.isEmpty()) {
    ModernRunAlertPanel(Tr("This action is only applicable to PDF files"), QString(), LocalizableTr::tr("Cancel"));
    return;
  }
  const QString details =
      QString("%1\n\n%2")
          .arg(Tr("You will need to update the index afterwards. Note that this requires having write permission "
                  "to these files, to set an extended attribute."),
               Tr("Quorval’s preferred parser is the desktop’s metadata importer, if you did not change that in the "
                  "Quorval First Aid window."));
  const int answer = AlertAccessoryViews::runAlertPanel(
      Tr("Please choose the parser to use to extract indexable text for the selected PDF files"), details,
      LocalizableTr::tr("OK"), LocalizableTr::tr("Cancel"), QString(), makeChooseExtractorView(), nullptr);
  if (answer == Alert::SecondButton) return;
  QByteArray value;
  switch (mExtractorTag) {
    case kSpotlightExtractor:
      value = "spotlight";
      break;
    case kXpdfExtractor:
      value = "xpdf";
      break;
    // Any other tag leaves the value empty, which makes WriteExtractorChoice remove the attribute.
    default:
      break;
  }
  // Existence is tested again because a file may have gone while the alert was open.
  for (const QString& path : pdfs)
    if (QFileInfo::exists(path)) WriteExtractorChoice(path, value);
}

void FoundFileCommands::chooseExtractorFAQ() {
  QDesktopServices::openUrl(QUrl(SupportInfo::settingsString("PDF Importer FAQ URL")));
}

void FoundFileCommands::reindexNow() {
  // The request is addressed to a collection, so a file that has none is passed over.
  for (const MatchFile& file : ReachableSelectedFiles(mTab))
    if (file.collection)
      SearchEngineCalls::shared().updatePathForRelevantLocations(file.collection, file.path.toUtf8().constData());
}

// The step is relative to the one selected row. In a table of 10 rows, a step of 1 from row 9
// gives 10 and a step of -1 from row 0 gives -1, and both are refused. With no row or several rows
// selected there is no single row to start from, so the answer is false.
bool FoundFileCommands::canChangeFoundFile(int step) const {
  const QList<int> rows = mTab->resultViews()->selectedResultRows();
  QAbstractItemView* view = mTab->layoutManager()->resultStack()->currentResultTable();
  if (rows.size() != 1 || !view || !view->model()) return false;
  const int row = rows.first() + step;
  return row >= 0 && row < view->model()->rowCount();
}

void FoundFileCommands::changeFoundFile(int step) {
  if (!canChangeFoundFile(step)) return;
  // The check above has ensured a view with a model and exactly one selected row, so first() and
  // the index made below are valid.
  QAbstractItemView* view = mTab->layoutManager()->resultStack()->currentResultTable();
  const QModelIndex index = view->model()->index(mTab->resultViews()->selectedResultRows().first() + step, 0);
  // Clearing the old selection leaves one row selected, which the next step in either direction
  // requires.
  view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(index);
}
