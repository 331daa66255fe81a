// PDF_OCRManagerNib: the widgets of a text-recognition job: its progress panel (the file in
// work, the bar, the time left, Stop) and the options view of its confirmation. Main thread.
#pragma once

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace PDF_OCRManagerNib {
struct ProgressPanel {
  QWidget* window = nullptr;  // a tool window, kept out of the window lists
  QProgressBar* bar = nullptr;
  QLabel* currentFile = nullptr;
  QLabel* remaining = nullptr;
  QPushButton* stop = nullptr;
};
// The panel, titled `title`, `caption` over the file in work; the caller owns its window.
ProgressPanel buildProgressPanel(const QString& title, const QString& caption);

// The options as the view shows them; the view writes the user's changes back.
struct Options {
  bool backup = false, preserveDate = true, addTag = true, reindex = true;
  QString tag;
};
// The options view over `options` (which must outlive it); the caller owns the view.
QWidget* buildOptionsView(Options* options);
// The file in work as the panel shows it: its name, then its folder.
void showCurrentFile(QLabel* label, const QString& path);
}  // namespace PDF_OCRManagerNib
