// The environment of the application's QTest programs: a private HOME and XDG folders
// (created before the QApplication, removed at the end unless QUORVAL_KEEP_TEST_FILES is
// set), an English locale, and the folder where screenshots are kept.
#pragma once

#include <QApplication>
#include <QString>
#include <QTest>

#include "qtestsupport/PictureCheck.h"

class QWidget;

namespace qtestsupport {

// Makes the private folders and points HOME and XDG_* at them. Call before QApplication.
void PrepareEnvironment();
// Removes the private folders (unless QUORVAL_KEEP_TEST_FILES is set).
void CleanEnvironment();
// The private root folder (HOME).
QString TestRoot();
// Renders `widget` (or its window) to "<screenshots>/<name>.png"; returns the file's path, or
// an empty string when nothing was saved (check the picture with PictureCheck.h).
QString SaveScreenshot(QWidget* widget, const QString& name);
// Grabs the whole screen (menus, popups, dialogs) to "<screenshots>/<name>.png"; returns the
// file's path, or an empty string when nothing was saved.
QString SaveScreenShot(const QString& name);

}  // namespace qtestsupport

// The test's application object is `AppClass` (a QApplication); tests that need the running
// application's own event handling construct the real one.
#define QUORVAL_QTEST_MAIN_WITH_APP(TestObject, AppClass) \
  int main(int argc, char** argv) {                       \
    qtestsupport::PrepareEnvironment();                   \
    int rc;                                               \
    {                                                     \
      AppClass app(argc, argv);                           \
      app.setAttribute(Qt::AA_Use96Dpi, true);            \
      TestObject tc;                                      \
      QTEST_SET_MAIN_SOURCE_PATH                          \
      rc = QTest::qExec(&tc, argc, argv);                 \
    }                                                     \
    qtestsupport::CleanEnvironment();                     \
    return rc;                                            \
  }

#define QUORVAL_QTEST_MAIN(TestObject) QUORVAL_QTEST_MAIN_WITH_APP(TestObject, QApplication)
