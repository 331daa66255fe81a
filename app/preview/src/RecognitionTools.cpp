/*
 * Runs the external tools and checks PDFs for text through Poppler. recognize() and imageToPdf()
 * only put arguments together; run() starts the process, waits, kills it if need be and words the
 * error. Arguments go to the program as a list without a shell, so spaces and quotes in file names
 * need no escaping.
 */
#include "RecognitionTools.h"

#include <poppler-qt6.h>

#include <QElapsedTimer>
#include <QProcess>

namespace RecognitionTools {

bool run(const QString& program, const QStringList& arguments, int timeoutMs, QString* error,
         const std::atomic<bool>* stopNow) {
  QProcess tool;
  tool.setProgram(program);
  tool.setArguments(arguments);
  // A tool that tries to read input meets its end at once instead of waiting for it.
  tool.setStandardInputFile(QProcess::nullDevice());
  tool.start();
  // Fails when the program isn't installed, for example. These ten seconds don't count towards
  // timeoutMs, as the clock starts afterwards.
  if (!tool.waitForStarted(10000)) {
    tool.kill();
    if (error) *error = program + ": " + tool.errorString();
    return false;
  }
  // Waited for in short steps, so that quitting the application stops the tool at once.
  QElapsedTimer clock;
  clock.start();
  bool ended = false;
  // With a timeoutMs of 500 the waits are about 200, 200 and 100 ms; stopNow is looked at before
  // each.
  while (!ended && clock.elapsed() < timeoutMs && !(stopNow && *stopNow))
    ended = tool.waitForFinished(int(qMin<qint64>(200, timeoutMs - clock.elapsed())));
  // Reached on time-out and on stopNow alike. The wait after kill() lets the process end before
  // its QProcess is destroyed.
  if (!ended) {
    tool.kill();
    tool.waitForFinished(5000);
    if (error) *error = program + ": stopped after its time-out";
    return false;
  }
  // A crash counts as failure whatever the exit code. Only the last 400 characters of the tool's
  // error output are kept.
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    if (error)
      *error = QString("%1: exit status %2: %3")
                   .arg(program)
                   .arg(tool.exitCode())
                   .arg(QString::fromLocal8Bit(tool.readAllStandardError()).trimmed().right(400));
    return false;
  }
  return true;
}

bool recognize(const QString& inputPdf, const QString& outputPdf, int timeoutMs, QString* error,
               const std::atomic<bool>* stopNow) {
  // "--" ends the options: a file name starting with "-" stays a file name.
  return run("ocrmypdf",
             {"--skip-text", "--output-type", "pdf", "--optimize", "0", "--language", "eng", "--jobs", "1", "--quiet",
              "--", inputPdf, outputPdf},
             timeoutMs, error, stopNow);
}

bool imageToPdf(const QString& image, const QString& outputPdf, int timeoutMs, QString* error,
                const std::atomic<bool>* stopNow) {
  return run("img2pdf", {"--output", outputPdf, "--", image}, timeoutMs, error, stopNow);
}

std::optional<std::vector<bool>> pagesWithText(const QString& pdf) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
  if (!document || document->isLocked()) return std::nullopt;
  std::vector<bool> pages;
  for (int i = 0; i < document->numPages(); ++i) {
    std::unique_ptr<Poppler::Page> page = document->page(i);
    // The empty rectangle stands for the whole page. A page that can't be loaded, or holds only
    // white space, counts as without text: three pages with words on the first alone give true,
    // false, false.
    pages.push_back(page && !page->text(QRectF()).trimmed().isEmpty());
  }
  return pages;
}

}  // namespace RecognitionTools
