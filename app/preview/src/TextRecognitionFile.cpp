#include "preview/TextRecognitionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "FileReplacement.h"
#include "RecognitionTools.h"

namespace TextRecognitionFile {
namespace {
// Recognition takes seconds a page; the bound only stops a tool that hangs.
int TimeoutFor(const TextRecognitionOptions& options, int pages) {
  return options.timeoutMs.value_or(60000 + 60000 * qMax(pages, 1));
}

// Removes the temporary files of an attempt as it ends, whatever the way out.
struct TemporaryFiles {
  QStringList paths;
  ~TemporaryFiles() {
    for (const QString& path : paths) QFile::remove(path);
  }
};

TextRecognitionOutcome Failed(TextRecognitionOutcome outcome, const QString& why) {
  outcome.succeeded = false;
  outcome.failure = why;
  return outcome;
}

// The zip backup when asked: made now, and removed again (as a temporary file) should the
// rewrite fail after all, so that a later attempt does not find it in the way.
bool Backup(const QString& path, const TextRecognitionOptions& options, TemporaryFiles* temporary, QString* why) {
  if (!options.backup) return true;
  if (!FileReplacement::zipFile(path, 1, options.tag, why)) return false;
  temporary->paths << path + ".zip";
  return true;
}

// Whether the output has the pages expected and text on a page that had none before.
bool RecognisedText(const std::vector<bool>& before, const QString& output, QString* why) {
  const std::optional<std::vector<bool>> after = RecognitionTools::pagesWithText(output);
  if (!after || after->size() != before.size()) {
    *why = "the recognised PDF does not open with the same pages";
    return false;
  }
  for (size_t i = 0; i < before.size(); ++i)
    if (!before[i] && (*after)[i]) return true;
  *why = "no text was recognised";
  return false;
}
}  // namespace

TextRecognitionOutcome recognizePdf(const QString& requestedPath, const TextRecognitionOptions& options) {
  TextRecognitionOutcome outcome;
  // A link is followed: the document it names is rewritten, the link stays a link.
  const QString path = QFileInfo(requestedPath).canonicalFilePath();
  if (path.isEmpty()) return Failed(outcome, "the file is gone");
  const std::optional<FileReplacement::FileStamp> stamp = FileReplacement::stampOf(path);
  const std::optional<std::vector<bool>> before = RecognitionTools::pagesWithText(path);
  if (!stamp || !before || before->empty()) return Failed(outcome, "not a readable PDF");
  if (std::all_of(before->begin(), before->end(), [](bool text) { return text; }))
    return Failed(outcome, "every page has text");
  outcome.eligible = true;

  TemporaryFiles temporary;
  const QString output = FileReplacement::temporaryPathBeside(path, QFileInfo(path).suffix());
  temporary.paths << output;
  QString why;
  if (!RecognitionTools::recognize(path, output, TimeoutFor(options, int(before->size())), &why, options.stopNow))
    return Failed(outcome, why);
  if (!RecognisedText(*before, output, &why)) {
    outcome.eligible = false;  // nothing to recognise after all: not an error
    return Failed(outcome, why);
  }
  if (!Backup(path, options, &temporary, &why) ||
      !FileReplacement::carryAttributes(path, output, options.tag, options.preserveDate, &why))
    return Failed(outcome, why);
  // A file changed (or gone) while it was recognised keeps the user's version.
  if (FileReplacement::stampOf(path) != stamp) return Failed(outcome, "the file changed meanwhile");
  if (std::rename(QFile::encodeName(output).constData(), QFile::encodeName(path).constData()) != 0)
    return Failed(outcome, "the file could not be replaced");
  temporary.paths.clear();
  outcome.succeeded = true;
  outcome.changedPaths << requestedPath;
  return outcome;
}

TextRecognitionOutcome convertImage(const QString& requestedPath, const TextRecognitionOptions& options) {
  TextRecognitionOutcome outcome;
  const QFileInfo info(requestedPath);
  if (!info.isFile() || !info.isReadable()) return Failed(outcome, "the image is gone");
  const QString path = info.absoluteFilePath();
  const std::optional<FileReplacement::FileStamp> stamp = FileReplacement::stampOf(path);
  outcome.eligible = true;
  const QString target = info.absoluteDir().filePath(info.completeBaseName() + ".pdf");
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) return Failed(outcome, target + " exists");

  TemporaryFiles temporary;
  const QString page = FileReplacement::temporaryPathBeside(path, "pdf");
  const QString output = FileReplacement::temporaryPathBeside(path, "pdf");
  temporary.paths << page << output;
  QString why;
  const int timeout = TimeoutFor(options, 1);
  if (!RecognitionTools::imageToPdf(path, page, timeout, &why, options.stopNow)) {
    outcome.eligible = false;  // not an image the converter reads: nothing was attempted
    return Failed(outcome, why);
  }
  if (!RecognitionTools::recognize(page, output, timeout, &why, options.stopNow)) return Failed(outcome, why);
  if (!RecognisedText({false}, output, &why)) {
    outcome.eligible = false;
    return Failed(outcome, why);
  }
  if (!Backup(path, options, &temporary, &why) ||
      !FileReplacement::carryAttributes(path, output, options.tag, options.preserveDate, &why))
    return Failed(outcome, why);
  if (FileReplacement::stampOf(path) != stamp) return Failed(outcome, "the image changed meanwhile");
  if (!FileReplacement::moveWithoutReplacing(output, target, &why)) return Failed(outcome, why);
  temporary.paths.removeAll(output);
  temporary.paths.removeAll(path + ".zip");
  // The image goes only now that its PDF is complete and in place.
  QFile::remove(path);
  outcome.succeeded = true;
  outcome.changedPaths << requestedPath << target;
  return outcome;
}

}  // namespace TextRecognitionFile
