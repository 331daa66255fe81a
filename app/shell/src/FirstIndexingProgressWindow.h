// FirstIndexingProgressWindow: the second window of the first-run assistant, titled
// "Indexing": what is being indexed, a progress bar (busy until the counts are known), a
// caption and "Search Anyway", which asks (in a sheet) whether to leave indexing to the
// background. Closing the window asks the same. Main thread only.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

class FirstIndexingProgressWindow : public QDialog {
  Q_OBJECT
 public:
  explicit FirstIndexingProgressWindow(QWidget* parent = nullptr);

  void setTitleText(const QString& text);
  void setCaption(const QString& text);
  // Shows done out of total (the bar stops being busy).
  void setProgress(int total, int done);

  // The sheet of "Search Anyway": "Search anyway" ends the window (rejected), "Continue
  // indexing" keeps it running.
  void closeProgress();

 signals:
  // Ctrl+Q inside the window: the application is to quit.
  void quitRequested();

 protected:
  void reject() override { closeProgress(); }

 private:
  QLabel* mProgressTitle;
  QProgressBar* mProgressBar;
  QLabel* mProgressCaption;
  bool mSheetShown = false;
};
