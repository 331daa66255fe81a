// UserDefaultsWriter: the changes of one user-defaults domain that its file does not hold
// yet, and their writing, so that the main thread never waits on the disk (a slider writes
// a value at every step).
//
// A change is held in memory at once, and reads of the domain in this process see it first.
// The first change after a write arms a single-shot timer of kWriteDelayMs; when it fires,
// every change made meanwhile is handed over as one set and written in one write (bedrock's
// CPreferences::Apply: atomic, merged into the file as it is then, so the keys other programs
// wrote stay) on the domain's own writer thread; a set written goes into the process's copy
// of the file (UserDefaultsFile) before its values are let go. The writer thread takes the
// sets one at a time in the order they were handed over, so an older value never lands after
// a newer one.
//
// flush() writes whatever is left at once on the calling thread, after the sets already
// handed over. It runs when the application is about to quit, when the application object
// goes, when the last UserDefaults of the domain goes, and where a caller hands the file to
// another program. A change made with no application object (no event loop to delay to) is
// written at once.
//
// A failed write logs one line and keeps its changes in memory (reads still see them); they
// are written with the next change's set or the next flush.
//
// One object per domain per process, shared by every UserDefaults of that domain
// (forDomain). Safe for concurrent access; the timer and the `written` signal belong to the
// application's main thread.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bedrock/CPreferences.h"

class UserDefaultsFile;

class UserDefaultsWriter : public QObject {
  Q_OBJECT
public:
  static constexpr int kWriteDelayMs = 500;

  // The writer of `domain`, made at the first call; it lives while a caller holds it.
  static std::shared_ptr<UserDefaultsWriter> forDomain(const std::string& domain);
  // Flushes.
  ~UserDefaultsWriter() override;

  // What memory holds for `key`: nullopt when the file is to be read, else the value held
  // (itself nullopt for a key removed).
  std::optional<std::optional<CPropertyList>> heldValue(const std::string& key) const;

  // Holds `value` for `key` (nullopt removes the key) and schedules its write.
  void change(const std::string& key, std::optional<CPropertyList> value);

  // Waits for the sets handed over, then writes the changes left on the calling thread.
  // True when the file holds every change made before the call.
  bool flush();

  // Whether changes wait for the timer (none handed over to a write yet).
  bool hasChangesToHandOver() const;
  // Whether changes wait for the timer or for their write (false: the file holds every change
  // made so far, as far as this process knows).
  bool hasChangesToWrite() const;

  const std::string& domain() const { return mDomain; }

Q_SIGNALS:
  // One write of the domain's changes ended (on the main thread; after a flush, before it
  // returns).
  void written(bool succeeded);

private:
  using Changes = CPreferences::Changes;
  using ChangesPtr = std::shared_ptr<const Changes>;

  explicit UserDefaultsWriter(std::string domain);
  void watchApplication();
  void armTimer();
  // Hands the changes held so far to the writer thread.
  void handOver();
  // Writes `changes` (one of mInFlight) and settles it: dropped from memory when written,
  // kept for the next write when not.
  bool write(const ChangesPtr& changes);

  const std::string mDomain;
  const std::shared_ptr<UserDefaultsFile> mFile;  // told of every set written
  mutable std::mutex mMutex;
  Changes mHeld;                    // guarded by mMutex: not handed over yet
  std::deque<ChangesPtr> mInFlight;  // guarded by mMutex: handed over, oldest first
  QTimer mTimer;
  QThreadPool mWriterThread;  // one thread: the sets are written in order
  bool mWatchingApplication = false;
};
