/*
 * Builds the widgets of a text-recognition job and holds no state of its own. buildProgressPanel
 * returns pointers into one window, whose children go with it, while buildOptionsView ties its
 * controls to an Options struct by raw pointer. showCurrentFile fills the two-line label that the
 * panel reserves room for.
 */
#include "PDF_OCRManagerNib.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace PDF_OCRManagerNib {
namespace {
QString Tr(const char* english) { return QCoreApplication::translate("PDF_OCRManager-str", english); }

// Binds a check box to *value in one direction: the box takes the value once, then each toggle is
// written back at once. A later change of *value from elsewhere does not reach the box, and value
// must stay valid as long as the box.
QCheckBox* AddCheckBox(QGridLayout* grid, int row, const char* title, bool* value) {
  auto* box = new QCheckBox(Tr(title));
  box->setChecked(*value);
  QObject::connect(box, &QCheckBox::toggled, box, [value](bool on) { *value = on; });
  grid->addWidget(box, row, 0, 1, 2);
  return box;
}
}  // namespace

ProgressPanel buildProgressPanel(const QString& title, const QString& caption) {
  ProgressPanel panel;
  // A tool window: it floats over the search windows and is not one of the documents.
  panel.window = new QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  panel.window->setObjectName("textRecognitionProgress");
  panel.window->setWindowTitle(title);
  panel.window->setAccessibleName(title);
  auto* layout = new QVBoxLayout(panel.window);
  auto* heading = new QLabel(caption, panel.window);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  panel.currentFile = new QLabel(panel.window);
  panel.currentFile->setAccessibleDescription(Tr("File in work"));
  // Plain text, so a file name that happens to look like rich text is shown as it is written.
  panel.currentFile->setTextFormat(Qt::PlainText);
  panel.currentFile->setMinimumWidth(420);
  // Room for the two lines of showCurrentFile, so the panel need not grow when the first file
  // appears.
  panel.currentFile->setMinimumHeight(panel.currentFile->fontMetrics().lineSpacing() * 2);
  layout->addWidget(panel.currentFile);
  panel.bar = new QProgressBar(panel.window);
  panel.bar->setAccessibleName(Tr("Files done"));
  panel.bar->setTextVisible(false);
  layout->addWidget(panel.bar);
  auto* row = new QHBoxLayout;
  panel.remaining = new QLabel(panel.window);
  panel.remaining->setAccessibleDescription(Tr("Time remaining"));
  row->addWidget(panel.remaining, 1);
  panel.stop = new QPushButton(Tr("Stop"), panel.window);
  row->addWidget(panel.stop);
  layout->addLayout(row);
  panel.window->adjustSize();
  return panel;
}

QWidget* buildOptionsView(Options* options) {
  auto* view = new QWidget;
  view->setObjectName("textRecognitionOptions");
  auto* grid = new QGridLayout(view);
  grid->setContentsMargins(0, 0, 0, 0);
  AddCheckBox(grid, 0, "Keep a backup of each file as a zip archive", &options->backup);
  AddCheckBox(grid, 1, "Keep the modification date", &options->preserveDate);
  // Built by hand rather than with AddCheckBox, which would span both columns and leave no place
  // for the tag field beside it.
  QCheckBox* tag = new QCheckBox(Tr("Add the tag:"));
  tag->setChecked(options->addTag);
  QObject::connect(tag, &QCheckBox::toggled, tag, [options](bool on) { options->addTag = on; });
  grid->addWidget(tag, 2, 0);
  auto* field = new QLineEdit(options->tag);
  field->setAccessibleName(Tr("Tag"));
  field->setMaximumWidth(200);
  QObject::connect(field, &QLineEdit::textChanged, field, [options](const QString& text) { options->tag = text; });
  grid->addWidget(field, 2, 1, Qt::AlignLeft);
  AddCheckBox(grid, 3, "Update the index when done", &options->reindex);
  grid->setColumnStretch(1, 1);
  return view;
}

void showCurrentFile(QLabel* label, const QString& path) {
  if (path.isEmpty()) {
    label->clear();
    return;
  }
  // For /scans/a.pdf the label reads "a.pdf" above "/scans"; the full path goes into the tooltip.
  const QFileInfo info(path);
  label->setText(info.fileName() + "\n" + QDir::toNativeSeparators(info.absolutePath()));
  label->setToolTip(QDir::toNativeSeparators(path));
}
}  // namespace PDF_OCRManagerNib
