/*
 * Adds a report segment beside the add and remove segments of a file table. setSegmentedControl
 * hands those two to the base class and handles the report click here. report() has writeReport
 * put the selected paths in a text file, one per line in UTF-8, and opens that file on the
 * desktop; a null name from writeReport means nothing is opened.
 */
#include "settings/BlacklistTable.h"

#include <QApplication>
#include <QDesktopServices>
#include <QStyle>
#include <QTemporaryFile>
#include <QToolButton>
#include <QUrl>

#include "SettingsStrings.h"
#include "bedrock/CFileSpec.h"
#include "toolkit/SegmentedControlWithMenu.h"

BlacklistTable::BlacklistTable(QWidget* parent) : RemoteFilesTable(parent) {}

QIcon BlacklistTable::automaticMark() {
  const QIcon themed = QIcon::fromTheme(QStringLiteral("dialog-warning"));
  return themed.isNull() ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning) : themed;
}

void BlacklistTable::setSegmentedControl(SegmentedControlWithMenu* control) {
  mSegments = control;
  setAddRemoveButtons(control->segment(kSegmentAdd), control->segment(kSegmentRemove));
  connect(control, &SegmentedControlWithMenu::segmentClicked, this, [this](int index) {
    if (index == kSegmentReport) report();
  });
  updateButtons();
}

void BlacklistTable::updateButtons() {
  FilesTable::updateButtons();
  // The base class may refresh its buttons before a control is set, hence the null test.
  if (mSegments) mSegments->setSegmentEnabled(kSegmentReport, someSelectedFileExists());
}

QString BlacklistTable::writeReport(const QStringList& paths) {
  // A fresh file of our own in the private folder: no fixed name another user could plant.
  const QString folder = QString::fromStdString(CFileSpec::GetContainerPath(CBasicFileSpec::kTemporaryItems));
  QTemporaryFile file(folder + "/Quorval_report.XXXXXX.txt");
  // The file must outlive this object, because the application that shows it reads it after this
  // method has returned.
  file.setAutoRemove(false);
  if (!file.open()) return QString();
  for (const QString& path : paths) file.write(path.toUtf8() + "\n");
  // A flush that fails would leave a cut-off report, so the file is removed by hand, auto-removal
  // being off.
  if (!file.flush()) {
    file.remove();
    return QString();
  }
  return file.fileName();
}

void BlacklistTable::report() {
  const QStringList paths = selectedPaths();
  if (paths.isEmpty()) return;
  const QString report = writeReport(paths);
  // No report helper application exists here: the desktop's default application shows it.
  if (!report.isNull()) QDesktopServices::openUrl(QUrl::fromLocalFile(report));
}
