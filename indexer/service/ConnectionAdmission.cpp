/*
 * Counts the live connections per peer address and in total under one mutex, and hands out a
 * Ticket for a connection that fits; the Ticket's destructor gives the place back through Release,
 * so callers have no count to keep. The greeting exchange uses just the constant strings and the
 * connection, so it runs without that mutex and a slow peer delays no admission. Log lines go
 * through two process-wide token buckets, one for admitted connections and one for refusals.
 */
#include "service/ConnectionAdmission.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>

#include "bedrock/CLogFile.h"
#include "bedrock/CNetConnection.h"

ConnectionAdmission::ConnectionAdmission(std::string greeting, std::string reply,
                                         size_t maxPerPeer, size_t maxTotal)
    : mGreeting(std::move(greeting)),
      mReply(std::move(reply)),
      mMaxPerPeer(maxPerPeer),
      mMaxTotal(maxTotal) {}

std::unique_ptr<ConnectionAdmission::Ticket> ConnectionAdmission::Admit(const std::string& host) {
  std::lock_guard<std::mutex> lock(mMutex);
  size_t& mine = mPerPeer[host];
  if (mine >= mMaxPerPeer || mTotal >= mMaxTotal) {
    // The lookup above made an entry of 0 for an unknown address; left there, refused addresses
    // would pile up in the map.
    if (mine == 0) mPerPeer.erase(host);
    return nullptr;
  }
  ++mine;
  ++mTotal;
  // The Ticket shares ownership of this object, so the object must already be held by a
  // std::shared_ptr when Admit is called.
  return std::unique_ptr<Ticket>(new Ticket(shared_from_this(), host));
}

void ConnectionAdmission::Release(const std::string& host) {
  std::lock_guard<std::mutex> lock(mMutex);
  auto it = mPerPeer.find(host);
  if (it != mPerPeer.end() && --it->second == 0) mPerPeer.erase(it);
  if (mTotal > 0) --mTotal;
}

size_t ConnectionAdmission::Count() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mTotal;
}

size_t ConnectionAdmission::CountOf(const std::string& host) const {
  std::lock_guard<std::mutex> lock(mMutex);
  auto it = mPerPeer.find(host);
  return it == mPerPeer.end() ? 0 : it->second;
}

bool ConnectionAdmission::Greet(CNetConnection& connection, int totalMilliseconds) const {
  try {
    std::string line;
    connection.ReadLineWithin(line, totalMilliseconds, kGreetingMax);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line != mGreeting) return false;
    // Rounds up to whole seconds: 10000 ms gives 10, and 1 ms gives 1 where plain division would
    // give 0.
    connection.Write(mReply, (totalMilliseconds + 999) / 1000);
    return true;
  } catch (...) {
    return false;
  }
}

ConnectionAdmission::Ticket::~Ticket() { mOwner->Release(mHost); }

bool ConnectionAdmission::Ticket::Greet(CNetConnection& connection) const {
  return mOwner->Greet(connection, kGreetingMilliseconds);
}

namespace {

// A token bucket: `burst` lines at once, then `perSecond`; counts what it holds back.
struct LineBucket {
  double burst, perSecond, tokens;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  uint64_t leftOut = 0;
  std::mutex mutex;
  LineBucket(double b, double r) : burst(b), perSecond(r), tokens(b) {}
  bool Allow(uint64_t* leftOutBefore) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    // Refills for the time since the last call, up to `burst`: at 20 a second an empty bucket has
    // one token after 50 ms and is back at 200 after 10 s.
    tokens = std::min(burst, tokens + std::chrono::duration<double>(now - last).count() * perSecond);
    last = now;
    if (leftOutBefore) *leftOutBefore = 0;
    if (tokens < 1) {
      ++leftOut;
      return false;
    }
    tokens -= 1;
    if (leftOutBefore) *leftOutBefore = leftOut;
    leftOut = 0;
    return true;
  }
};

LineBucket sConnectionLines(ConnectionAdmission::kLogBurst, ConnectionAdmission::kLogPerSecond);
// Refusals have their own: the lines of the connections let in do not hide them.
LineBucket sRefusalLines(20, 1);

void LogUnder(LineBucket& bucket, CLogFile* log, const char* format, va_list args) {
  if (!log || !log->IsOpen()) return;
  uint64_t leftOut = 0;
  if (!bucket.Allow(&leftOut)) return;
  if (leftOut > 0)
    log->TimedLog("...%llu similar log lines left out\n", (unsigned long long)leftOut);
  log->TimedLogV(0, format, args);
}

}  // namespace

bool ConnectionAdmission::AllowLogLine(uint64_t* leftOut) { return sConnectionLines.Allow(leftOut); }

void ConnectionAdmission::LogRefusal(CLogFile* log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogUnder(sRefusalLines, log, format, args);
  va_end(args);
}

void ConnectionAdmission::LogLine(CLogFile* log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogUnder(sConnectionLines, log, format, args);
  va_end(args);
}
