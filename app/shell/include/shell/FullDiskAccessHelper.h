// FullDiskAccessHelper: which applications lack the permission to read protected folders,
// and the wait until the user grants it (a check once a second, `granted` then). Linux has no
// such permission: its checker finds every application allowed, so a request is granted at
// once and nothing is shown. The checker is an abstract class, so that the timing logic can
// be driven with figures of a test's own. Process-wide instance `shared()`. Main thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

class FullDiskAccessChecker {
public:
  virtual ~FullDiskAccessChecker() = default;
  struct Result {
    bool checked = true;   // false: the permissions could not be read
    QStringList missing;   // the applications that lack the permission
  };
  virtual Result check(const QStringList& applications) = 0;
  // The modification time of the permissions' store (a change counts as a grant when they
  // cannot be read); 0 when unknown.
  virtual qint64 storeModificationTime() = 0;
};

class FullDiskAccessHelper : public QObject {
  Q_OBJECT
public:
  static FullDiskAccessHelper& shared();
  // Without a checker: this system's (Linux: every application allowed).
  explicit FullDiskAccessHelper(std::unique_ptr<FullDiskAccessChecker> checker = nullptr);
  ~FullDiskAccessHelper() override;

  // Answers later, with checked().
  void checkFullDiskAccessForApps(const QStringList& applications);
  // Guides the user for the applications lacking the permission: with a title, first asks
  // ("Enable Full Disk Access…" / "Ignore", the second remembered); then checks once a second
  // until granted. Nothing missing: granted at once.
  void requestFullDiskAccessForApps(const QStringList& applications, const QString& title, const QString& details);
  // Stops checking.
  void cancel();
  bool checking() const { return mTimer.isActive(); }
  // One re-check (the timer's).
  void timer();

signals:
  void checked(bool checked, const QStringList& missing);
  // Keeps coming, once a second, until cancel().
  void granted();

private:
  std::unique_ptr<FullDiskAccessChecker> mChecker;
  QStringList mApplications;
  qint64 mStoreModificationTime = 0;
  QTimer mTimer;
};
