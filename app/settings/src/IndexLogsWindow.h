// IndexLogsWindow: the log viewer of an index whose files are not on this machine: the logs
// its server lists, one shown at a time from its end (10,000 bytes at first, ten times more
// at each Show More), read through the engine's log requests. The answer arrives through the
// idle pump (listenServer). Owned by the index's settings pane; main thread only.
#pragma once

#include <QWidget>

#include "searchcenter/QVTypes.h"
#include "shell/CommandResultListener.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class IndexLogsWindow : public QWidget, public CommandResultListener {
  Q_OBJECT
public:
  static constexpr int kFirstLogBytes = 10000;

  IndexLogsWindow(QVSourceRef source, QVServerSettingsRef server, QWidget* parent = nullptr);
  ~IndexLogsWindow() override;

  // The logs the server lists for the index, the first one asked for; "No log found" when
  // there is none.
  void showLogList();
  // Only the log `name` (the upload script's log), the window titled after it.
  void showSingleLog(const QString& name);
  // Asks for the chosen log (or the single one) at the present size.
  void selectLog();
  // The same log again, ten times longer.
  void moreLogs();

  void listenServer(QVServerSettingsRef server, uint32_t tag) override;

  QComboBox* logsPopup() const { return mSelectLogsPopup; }
  QPlainTextEdit* logText() const { return mLogText; }
  QLabel* sizeField() const { return mLogSizeField; }
  QPushButton* reloadButton() const { return mRefreshLogsBtn; }
  QPushButton* moreButton() const { return mDisplayMoreLogsBtn; }
  int logSizeTruncate() const { return mLogSizeTruncate; }
  // Whether a log was asked for and has not come yet.
  bool waiting() const { return mViewLogTag != 0; }

private:
  void showWaiting(bool waiting);

  QVSourceRef mSource;
  QVServerSettingsRef mServer;
  QComboBox* mSelectLogsPopup;
  QPlainTextEdit* mLogText;
  QLabel* mLogSizeField;
  QProgressBar* mLogsProgress;
  QPushButton* mRefreshLogsBtn;
  QPushButton* mDisplayMoreLogsBtn;
  QString mSingleLogName;
  int mLogSizeTruncate = kFirstLogBytes;
  uint32_t mViewLogTag = 0;
};
