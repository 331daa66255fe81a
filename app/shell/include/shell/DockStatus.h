// DockStatus: the overall indexing progress shown outside the windows: on the desktop's
// launcher entry (the "com.canonical.Unity.LauncherEntry" signal with progress and count,
// which KDE's and GNOME's docks show) and drawn over the windows' icon. When an index seems
// to take very long to build it offers, once, advice on indexing large amounts of data.
// Refreshes itself 0.1 s after it is made, then every second while something is indexed and
// every 15 s otherwise. Main thread only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include "shell/DockTileImage.h"

class Alert;
class IndexingProgressSource;

class DockStatus : public QObject {
  Q_OBJECT
public:
  static constexpr const char* kLauncherEntryPath = "/com/hvnsoft/Quorval/LauncherEntry";
  static constexpr const char* kApplicationUri = "application://quorval-search.desktop";
  // An estimate this long (seconds) for this long (seconds) brings the advice.
  static constexpr int kLongEstimate = 7201;
  static constexpr int kLongFor = 301;

  explicit DockStatus(IndexingProgressSource* source = nullptr, QObject* parent = nullptr);
  ~DockStatus() override;

  // One refresh at `now` (seconds since 1970); answers the delay until the next one (s).
  double refresh(qint64 now);

  const DockTileState& tileState() const { return mTile; }
  QImage tileImage() const { return DockTileImage::draw(mBaseIcon, mTile); }
  // The properties of the last launcher-entry signal.
  QVariantMap lastLauncherProperties() const { return mLastLauncher; }
  Alert* adviceAlert() const;

  // The advice's buttons: read the page (after the continue step), or continue.
  void dosAndDontsShow();
  void dosAndDontsContinue();

signals:
  void refreshed();

private:
  void timer();
  void showAdvice(int remainingSeconds);
  void publish();
  void setIndeterminate(bool indeterminate);

  IndexingProgressSource& mSource;
  QIcon mBaseIcon;
  DockTileState mTile;
  QTimer mTimer;
  QTimer mSpinTimer;  // the barber pole, ten frames a second
  qint64 mLastSpinMs = 0;
  QPointer<Alert> mAdvice;
  QVariantMap mLastLauncher;
  qint64 mIndexSeemsLongToRebuildSince = 0;
  bool mProposeDosAndDontsAlreadyShown = false;
};
