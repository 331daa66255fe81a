// What the tests of the result rows share: a stand-in for the desktop's "xdg-open" that
// records what the application asked it to open, a search typed into a tab, the position of
// a row and the rows' names.
#pragma once

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/MatchesModel.h"
#include "search/SearchTab.h"

namespace searchtest {

// An "xdg-open" first on PATH that appends each argument it gets to a file, one per line.
class RecordingXdgOpen {
public:
  RecordingXdgOpen() {
    const QString bin = qtestsupport::TestRoot() + "/stand-in-bin";
    QDir().mkpath(bin);
    mRecord = qtestsupport::TestRoot() + "/xdg-open.log";
    for (const char* program : {"xdg-open", "gio"}) {
      QFile script(bin + "/" + program);
      script.open(QIODevice::WriteOnly);
      script.write(
          QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n").arg(mRecord).toUtf8());
      script.close();
      script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    qputenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
  }
  // The arguments recorded so far (a "gio open" adds "open" first: left out).
  QStringList opened() const {
    QFile f(mRecord);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    lines.removeAll("open");
    return lines;
  }
  void clear() const { QFile::remove(mRecord); }

private:
  QString mRecord;
};

// Types `text` into the tab's field, presses Return and waits for the count line.
inline bool SearchFor(SearchTab* tab, const QString& text, const QString& counted) {
  tab->queryField()->setText(text);
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
  return WaitFor([&] { return tab->resultCountField()->text() == counted && !tab->matches()->pathAt(0).isEmpty(); },
                 30000);
}

// The centre of a row's first visible cell, in the viewport.
inline QPoint RowCentre(QAbstractItemView* view, int row) {
  return view->visualRect(view->model()->index(row, 0)).center();
}

// Moves the mouse over `widget` at `pos` as the window system does (the widget's window gets
// the motion; entering and leaving widgets follow), which QTest's widget overload does not.
inline void MoveMouse(QWidget* widget, QPoint pos) {
  QWidget* window = widget->window();
  QTest::mouseMove(window->windowHandle(), widget->mapTo(window, pos));
}

// The file names of the rows, in row order.
inline QStringList RowNames(const MatchesModel* matches) {
  QStringList names;
  for (int row = 0; row < matches->rowCount(); ++row) names << matches->pathAt(row).section('/', -1);
  return names;
}

}  // namespace searchtest
