// FirstAid: the troubleshooting dialog, offered at start-up (Ctrl and Alt held, or the
// default "ShowFirstAidOnStartup") and from the Tools menu: it can hand a problem report
// over, open the extractor options (OtherMDICtrl), have the index rebuilt at the next start
// and, from its benchmark box (hidden unless a support session shows it), ask for a
// benchmark ("Benchmark"). Created, run and released in run(). Main thread only.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;

class FirstAid : public QDialog {
  Q_OBJECT
public:
  static void run();

  explicit FirstAid(QWidget* parent = nullptr);
  // What OK does with the boxes as they are, in this order: the report, the extractor
  // options, the rebuild, the benchmark.
  void apply();
  QCheckBox* extractorOptionsBox() const { return mMDIChk; }
  QCheckBox* rebuildBox() const { return mRebuildChk; }
  QCheckBox* reportBox() const { return mReportChk; }
  QGroupBox* benchmarkGroup() const { return mBenchmarkBox; }
  QCheckBox* benchmarkBox() const { return mBenchmarkChk; }

private:
  QCheckBox* mMDIChk;
  QCheckBox* mRebuildChk;
  QCheckBox* mReportChk;
  QGroupBox* mBenchmarkBox;
  QCheckBox* mBenchmarkChk;
};
