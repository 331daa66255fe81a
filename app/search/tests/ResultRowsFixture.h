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
#include "qtestsupport/RecordingXdgOpen.h"
#include "search/MatchesModel.h"
#include "search/SearchTab.h"

namespace searchtest {

// The stand-in "xdg-open" of the tests, which notes what it was asked to open.
using qtestsupport::RecordingXdgOpen;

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
