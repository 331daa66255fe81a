/*
 * Starts text recognition on the files selected in a tab's results. selectedFiles() sorts the
 * selection into usable, missing and read-only files, performPDF_OCROnImages() asks about those
 * left out, and the usable paths go to the installed TextRecognitionJobs. A question answered with
 * Cancel ends the command before any job is started.
 */
#include "search/TextRecognitionCommand.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "search/MatchFiles.h"
#include "search/ResultViews.h"
#include "search/SearchTab.h"
#include "search/TextRecognitionJobs.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// Asks about the `count` files of a kind left out: "Skip" goes on without them, "Cancel"
// stops; with nothing left only "Cancel". Answers whether to go on.
bool SkipLeftOut(int count, bool someRemain, const char* severalFormat, const char* allText) {
  // Nothing was left out, so no question is asked.
  if (count <= 0) return true;
  if (!someRemain) {
    AlertFixWidth::runModalAlertWithMessage(Tr(allText), QString(), LocalizableTr::tr("Cancel"), QString(), QString());
    return false;
  }
  const QString message = TextFormat::fill(Tr(severalFormat), {IntegerFormatter::stringForIntegerValue(count)});
  return AlertFixWidth::runModalAlertWithMessage(message, QString(), LocalizableTr::tr("Skip"),
                                                 LocalizableTr::tr("Cancel"), QString()) == Alert::FirstButton;
}
}  // namespace

const QStringList& TextRecognitionCommand::imageExtensions() {
  // What img2pdf embeds (JPEG, JPEG 2000, PNG, GIF, TIFF) or converts losslessly (BMP).
  static const QStringList sExtensions = {"jpg",  "jpeg", "jpe", "png", "gif", "tif",
                                          "tiff", "bmp",  "jp2", "j2k", "jpx"};
  return sExtensions;
}

TextRecognitionCommand::TextRecognitionCommand(SearchTab* tab) : QObject(tab), mTab(tab) {}

// Returns the usable paths and counts the rest of the matching files in `missing` and `readOnly`,
// both reset first. A file counts once: the missing test comes first, so an unreadable file is not
// also read-only. Files with other extensions are in neither count.
QStringList TextRecognitionCommand::selectedFiles(const QStringList& extensions, int* missing, int* readOnly) const {
  *missing = *readOnly = 0;
  QStringList files;
  for (int row : mTab->resultViews()->selectedResultRows()) {
    const std::optional<MatchFile> file = MatchFiles::fileOfRow(mTab->search(), row);
    if (!file) continue;
    const QFileInfo info(file->path);
    // The list holds lower-case extensions, so "SCAN.PDF" matches "pdf" only after toLower().
    if (!extensions.contains(info.suffix().toLower())) continue;
    if (!file->reachable || !info.isFile() || !info.isReadable()) {
      ++*missing;
    } else if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()) {
      // The file is rewritten through a new file in its folder: both must be writable.
      ++*readOnly;
    } else {
      files << file->path;
    }
  }
  return files;
}

void TextRecognitionCommand::performPDF_OCROnImages(bool images) {
  int missing = 0, readOnly = 0;
  const QStringList files = selectedFiles(images ? imageExtensions() : QStringList{"pdf"}, &missing, &readOnly);
  // Read-only files count as remaining here, since they get their own question next. With 3
  // missing, 2 read-only and none usable, the first alert offers Skip and the second only Cancel.
  if (!SkipLeftOut(missing, !files.isEmpty() || readOnly > 0, "%@ files can’t be found", "The files can’t be found"))
    return;
  if (!SkipLeftOut(readOnly, !files.isEmpty(), "%@ files are read-only", "The files are read-only")) return;
  if (files.isEmpty()) {
    // Reached with both counts at 0 when the selection holds no file of the wanted kind.
    if (missing == 0 && readOnly == 0)
      AlertFixWidth::runModalAlertWithMessage(
          images ? Tr("No image file has been selected") : Tr("No PDF file has been selected"), QString(),
          LocalizableTr::tr("Cancel"), QString(), QString());
    return;
  }
  // With no jobs object installed the command ends without doing anything.
  if (TextRecognitionJobs* jobs = TextRecognitionJobs::installed())
    jobs->performOnFiles(images ? TextRecognitionJobs::ConvertImages : TextRecognitionJobs::RecognizePdfFiles, files);
}
