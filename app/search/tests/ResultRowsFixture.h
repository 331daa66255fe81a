// What the tests of the result rows share: a stand-in for the desktop's "xdg-open" that
// records what the application asked it to open, a search window showing its results as a
// table, a search typed into a tab, the position of a row and the rows' names.
#pragma once

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <QTest>
#include <QWindow>
#include <memory>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "qtestsupport/RecordingXdgOpen.h"
#include "search/MatchesModel.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"

namespace searchtest {

// The stand-in "xdg-open" of the tests, which notes what it was asked to open.
using qtestsupport::RecordingXdgOpen;

// A new search window (the factory installed; at `size` unless null) shown and active, its
// first tab's sources checked and the tab showing the multi-column table; empty when so, else
// what did not come about.
inline QString OpenTableWindow(std::unique_ptr<SearchWindow>& window, SearchTab*& tab, QSize size = QSize()) {
  SearchWindow::installFactory();
  window = std::make_unique<SearchWindow>();
  if (size.isValid()) window->resize(size);
  window->showWindow();
  if (!QTest::qWaitForWindowActive(window.get())) return "the window did not become active";
  tab = window->tabAt(0);
  if (!tab) return "the window has no tab";
  if (!WaitFor([&] { return !tab->sourceList()->checkedSources().empty(); }, 10000)) return "no source was checked";
  tab->layoutManager()->multiColumnTable();
  return QString();
}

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
