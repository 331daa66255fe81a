// What the screenshot tests of preview windows share: a preview window of a given size, its
// tabs opened on files searched for "keeper", the keepers' book (a PDF with an outline whose
// three pages name the keeper) shown with its hits and its outline, and the window saved once
// drawn. Each step that does not come about logs why and answers null. Main thread only.
#pragma once

#include <QSize>
#include <QString>
#include <QTest>

#include "OutlineFixture.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfOutlineView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewWindow.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace previewtest {

class PreviewScreenshots {
public:
  explicit PreviewScreenshots(QSize size) { mWindow.resize(size); }

  PreviewWindow& window() { return mWindow; }

  // Opens `path` in a new tab of the window, searched for "keeper", and waits until the window
  // shows.
  PreviewTabController* openKeeperTab(const QString& path, int documentID) {
    PreviewDocument document;
    document.path = path;
    document.sourceID = 1;
    document.documentID = documentID;
    document.initialSearchString = "keeper";
    PreviewTabController* tab = mWindow.openTab(nullptr, document);
    if (!QTest::qWaitForWindowExposed(&mWindow)) return failed("the window did not show");
    return tab;
  }

  // Writes the keepers' book in the test's folder, opens it and waits until its hits are
  // highlighted and its outline shows, every entry expanded.
  PreviewTabController* openKeepersBook() {
    const QString path = qtestsupport::TestRoot() + "/keepers-book.pdf";
    if (!outlinetest::WriteOutlinedPdf(path, {"The keeper lights the lamp at dusk", "Every keeper logs the ships",
                                              "The storm passes the keeper"}))
      return failed("the book was not written");
    PreviewTabController* tab = openKeeperTab(path, 1);
    if (!tab) return nullptr;
    if (!QTest::qWaitFor([tab] { return tab->previewController()->hits()->pdfHighlighter()->finished(); }))
      return failed("the hits were not highlighted");
    if (!QTest::qWaitFor([tab] { return tab->outlineView()->isVisible(); })) return failed("no outline showed");
    tab->outlineView()->expandAll();
    return tab;
  }

  // Saves the window as "<screenshots>/<name>.png" once it has drawn what changed last;
  // answers the picture's path, or an empty string when nothing was saved.
  QString save(const QString& name) {
    QTest::qWait(300);
    return qtestsupport::SaveScreenshot(&mWindow, name);
  }

private:
  static PreviewTabController* failed(const char* why) {
    qWarning("%s", why);
    return nullptr;
  }

  PreviewWindow mWindow;
};

}  // namespace previewtest
