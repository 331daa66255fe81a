// What the server file browser tests share: the local server of the real local indexer
// (its machine is this one, so the browser lists the test's own folders), a small folder
// tree, and a way to act in the browser window while it runs modally, finding its controls
// by their accessible names.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "LocalSources.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVSearchCenter.h"

namespace browsertest {

// The local server's settings handle, or null when the engine does not report it.
inline QVServerSettingsRef LocalServerSettings() {
  settingstest::LocalSources sources;
  if (!searchtest::WaitFor([&] { return sources.ready(); }, 20000)) return nullptr;
  return sources.serverSettings();
}

// Makes the folders and empty files (a path ending in "/" is a folder) below `root`.
inline bool MakeTree(const QString& root, const QStringList& entries) {
  for (const QString& entry : entries) {
    if (entry.endsWith(u'/')) {
      if (!QDir().mkpath(root + "/" + entry)) return false;
    } else {
      QFile file(root + "/" + entry);
      if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !file.open(QIODevice::WriteOnly)) return false;
    }
  }
  return true;
}

// The modal window with that object name, once it is up.
inline QWidget* ModalWindow(const QString& objectName) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal->isVisible() && modal->objectName() == objectName ? modal : nullptr;
}

// Runs `act` on the modal window named `objectName` as soon as it shows (call before the
// call that runs it). Whatever `act` leaves open is cancelled, so a failed check never
// leaves the test waiting.
inline void WhenModal(const QString& objectName, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, objectName, act] {
    QWidget* window = ModalWindow(objectName);
    if (!window) return;
    timer->stop();
    timer->deleteLater();
    act(window);
    if (window->isVisible()) QMetaObject::invokeMethod(window, "reject");
  });
  timer->start();
}

template <class T>
T* Named(QWidget* window, const QString& name) {
  for (T* child : window->findChildren<T*>()) {
    if (child->accessibleName() == name || child->property("text").toString() == name) return child;
  }
  return nullptr;
}

// The shown columns of the browser, from the left.
inline QList<QListView*> Columns(QWidget* window) {
  QList<QListView*> columns;
  QWidget* folders = Named<QWidget>(window, "Folders");
  if (!folders) return columns;
  for (QListView* list : folders->findChildren<QListView*>()) {
    if (list->isVisibleTo(window)) columns << list;
  }
  return columns;
}

inline QStringList RowNames(QListView* column) {
  QStringList names;
  for (int row = 0; row < column->model()->rowCount(); ++row)
    names << column->model()->index(row, 0).data().toString();
  return names;
}

inline int RowOf(QListView* column, const QString& name) { return int(RowNames(column).indexOf(name)); }

inline QString SelectedName(QListView* column) {
  const QModelIndexList rows = column->selectionModel()->selectedIndexes();
  return rows.isEmpty() ? QString() : rows.first().data().toString();
}

// Clicks the row named `name` of the column, as a person does.
inline bool ClickRow(QListView* column, const QString& name, bool twice = false) {
  const int row = RowOf(column, name);
  if (row < 0) return false;
  const QModelIndex index = column->model()->index(row, 0);
  column->scrollTo(index);
  const QPoint at = column->visualRect(index).center();
  QTest::mouseClick(column->viewport(), Qt::LeftButton, {}, at);
  if (twice) QTest::mouseDClick(column->viewport(), Qt::LeftButton, {}, at);
  return true;
}

}  // namespace browsertest
