// FirstAid: the troubleshooting dialog, offered at start-up (Ctrl and Alt held, or the
// default "ShowFirstAidOnStartup") and from the Tools menu: it can hand a problem report
// over and have the index rebuilt at the next start. Created, run and released in run().
// Main thread only.
#pragma once

#include <QDialog>

class QCheckBox;

class FirstAid : public QDialog {
  Q_OBJECT
public:
  static void run();

  explicit FirstAid(QWidget* parent = nullptr);
  // What OK does with the boxes as they are.
  void apply();
  QCheckBox* reportBox() const { return mReportChk; }
  QCheckBox* rebuildBox() const { return mRebuildChk; }

private:
  QCheckBox* mReportChk;
  QCheckBox* mRebuildChk;
};
