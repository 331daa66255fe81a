/*
 * Shows the end of a log that a server sends on request. selectLog asks for the log and returns at
 * once; the reply is announced later through listenServer, which fetches the text and fills the
 * window. mViewLogTag links the two: it holds the tag of the awaited request, and 0 means none is
 * awaited. The log comes from the popup list or, after showSingleLog, from mSingleLogName.
 * moreLogs repeats the request with a larger size.
 */
#include "IndexLogsWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <limits>
#include <string>
#include <vector>

#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/TextFormat.h"

namespace {
QString Setting(const char* key) { return QCoreApplication::translate("Setting", key); }
QString Tr(const char* key) { return QCoreApplication::translate("Logs", key); }
}  // namespace

IndexLogsWindow::IndexLogsWindow(QVSourceRef source, QVServerSettingsRef server, QWidget* parent)
    : QWidget(parent, Qt::Window), mSource(source), mServer(server) {
  setObjectName("IndexLogs");
  setWindowTitle(Tr("Logs"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  mSelectLogsPopup = new QComboBox;
  mSelectLogsPopup->setAccessibleName(Tr("Log"));
  mSelectLogsPopup->setMinimumWidth(260);
  // This signal comes only from a choice by the user, so filling the list in code sends no
  // request.
  connect(mSelectLogsPopup, &QComboBox::activated, this, [this] { selectLog(); });
  top->addWidget(mSelectLogsPopup);
  mLogsProgress = new QProgressBar;
  mLogsProgress->setAccessibleName(Tr("Reading the log"));
  // An empty range makes the bar a busy indicator, since the progress of the read is not known.
  mLogsProgress->setRange(0, 0);
  mLogsProgress->setMaximumWidth(80);
  mLogsProgress->hide();
  top->addWidget(mLogsProgress);
  top->addStretch(1);
  mRefreshLogsBtn = new QPushButton(Tr("Reload"));
  mDisplayMoreLogsBtn = new QPushButton(Tr("Show More"));
  // Both buttons wait for the first reply, which tells whether there is more to show.
  mRefreshLogsBtn->setEnabled(false);
  mDisplayMoreLogsBtn->setEnabled(false);
  connect(mRefreshLogsBtn, &QPushButton::clicked, this, &IndexLogsWindow::selectLog);
  connect(mDisplayMoreLogsBtn, &QPushButton::clicked, this, &IndexLogsWindow::moreLogs);
  top->addWidget(mRefreshLogsBtn);
  top->addWidget(mDisplayMoreLogsBtn);
  layout->addLayout(top);
  mLogText = new QPlainTextEdit;
  mLogText->setAccessibleName(Tr("Log text"));
  mLogText->setReadOnly(true);
  // Log lines stay whole: the text scrolls sideways instead of wrapping.
  mLogText->setLineWrapMode(QPlainTextEdit::NoWrap);
  mLogText->setFont(QFont("Monospace", 9));
  layout->addWidget(mLogText, 1);
  mLogSizeField = new QLabel;
  mLogSizeField->setAccessibleName(Tr("Log size"));
  layout->addWidget(mLogSizeField);
  resize(720, 480);
}

IndexLogsWindow::~IndexLogsWindow() {
  // The shell must not announce a reply to a window that is gone. The shell itself may already
  // have been destroyed, hence the null test.
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->removeServerListener(this);
}

void IndexLogsWindow::showLogList() {
  // An empty name makes selectLog take the log from the popup list again.
  mSingleLogName.clear();
  setWindowTitle(Tr("Logs"));
  mSelectLogsPopup->clear();
  mSelectLogsPopup->show();
  std::vector<std::string> names;
  try {
    QVGetSourceLogList(mSource, &names);
  } catch (const HierarchicalException&) {
    // A failed request is shown like an empty list, and names received before the failure are
    // dropped.
    names.clear();
  }
  for (const std::string& name : names) mSelectLogsPopup->addItem(QString::fromStdString(name));
  if (!names.empty()) mSelectLogsPopup->setCurrentIndex(0);
  // Setting the index in code does not raise the popup's activated signal, so the first log is
  // requested here. With no names, this call shows "No log found".
  selectLog();
}

void IndexLogsWindow::showSingleLog(const QString& name) {
  mSingleLogName = name;
  setWindowTitle(name);
  mSelectLogsPopup->clear();
  mSelectLogsPopup->hide();
  selectLog();
}

void IndexLogsWindow::selectLog() {
  const QString name = !mSingleLogName.isEmpty() ? mSingleLogName : mSelectLogsPopup->currentText();
  if (name.isEmpty()) {
    mLogSizeField->setText(Setting("No log found"));
    return;
  }
  try {
    // A new request replaces the tag of an earlier one, so a late reply to the earlier log is
    // ignored.
    mViewLogTag = QVRequestSourceLog(mSource, name.toUtf8().constData(), mLogSizeTruncate);
  } catch (const HierarchicalException&) {
    mViewLogTag = 0;
    mLogSizeField->setText(Setting("No log found"));
    return;
  }
  // Registering has to follow the request, because it needs the new tag.
  if (SearchCenterController* shell = SearchCenterController::sharedInstance())
    shell->setServerListener(this, mServer, mViewLogTag);
  mLogText->clear();
  showWaiting(true);
}

void IndexLogsWindow::moreLogs() {
  // Ten times more at each step, up to what a 32-bit request can ask.
  mLogSizeTruncate = int(std::min<int64_t>(int64_t(mLogSizeTruncate) * 10, std::numeric_limits<int32_t>::max()));
  selectLog();
}

void IndexLogsWindow::listenServer(QVServerSettingsRef server, uint32_t tag) {
  // Replies to other requests or from other servers are not for this window.
  if (tag == 0 || tag != mViewLogTag || server != mServer) return;
  // With the tag cleared, a second announcement of the same reply does nothing.
  mViewLogTag = 0;
  showWaiting(false);
  int32_t total = 0;
  const char* text = nullptr;
  bool read = false;
  try {
    read = QVGetSourceLog(mSource, &total, &text);
  } catch (const HierarchicalException&) {
  }
  // An exception leaves read false and ends here too. Reload stays possible, so the user can try
  // again.
  if (!read) {
    mLogSizeField->setText(Setting("No log found"));
    mRefreshLogsBtn->setEnabled(true);
    mDisplayMoreLogsBtn->setEnabled(false);
    return;
  }
  const QByteArray bytes(text ? text : "");
  mLogText->setPlainText(QString::fromUtf8(bytes));
  // The newest lines are at the end of a log, so the view starts there.
  mLogText->verticalScrollBar()->setValue(mLogText->verticalScrollBar()->maximum());
  mLogText->moveCursor(QTextCursor::End);
  mLogSizeField->setText(TextFormat::fill(Tr("Last %@ of %@"),
                                          {FileSizeFormatter::stringForFileSize(uint64_t(bytes.size())),
                                           FileSizeFormatter::stringForFileSize(uint64_t(std::max(total, 0)))}));
  mRefreshLogsBtn->setEnabled(true);
  // There is more to ask for only when the text received is shorter than the whole log: 10,000 of
  // 50,000 bytes enables the button, 50,000 of 50,000 does not.
  mDisplayMoreLogsBtn->setEnabled(bytes.size() < total);
}

void IndexLogsWindow::showWaiting(bool waiting) { mLogsProgress->setVisible(waiting); }
