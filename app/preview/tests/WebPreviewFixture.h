// What the web preview tests share: WebEngine set up for a machine without a GPU (the
// offscreen platform and Xvfb have none) and, when the tests run as root, without Chromium's
// sandbox, which refuses root; a page written to the private test folder; a script run in
// the page's preview world and waited for.
#pragma once

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>

#include "preview/MoreWebView.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace webtest {

// Before the application object: WebEngine reads these when it starts.
inline const bool sEnvironment = [] {
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  return true;
}();

// Writes `bytes` to "<test folder>/pages/<name>" and answers its path.
inline QString WritePage(const QString& name, const QByteArray& bytes) {
  const QString folder = qtestsupport::TestRoot() + "/pages";
  QDir().mkpath(folder);
  QFile file(folder + "/" + name);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes);
  return file.fileName();
}

// Runs `script` in the preview's script world of `view` and waits for its answer.
inline QVariant Evaluate(MoreWebView* view, const QString& script) {
  QVariant answer;
  bool done = false;
  view->runPreviewScript(script, [&](const QVariant& result) {
    answer = result;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 20000)) qWarning("the page did not answer the script");
  return answer;
}

inline int HighlightElementCount(MoreWebView* view) {
  return Evaluate(view, "document.getElementsByTagName('span_custom').length").toInt();
}

}  // namespace webtest
