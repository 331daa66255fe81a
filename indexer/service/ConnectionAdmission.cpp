#include "ConnectionAdmission.h"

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
    if (mine == 0) mPerPeer.erase(host);
    return nullptr;
  }
  ++mine;
  ++mTotal;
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

bool ConnectionAdmission::AllowLogLine(uint64_t* leftOut) {
  using Clock = std::chrono::steady_clock;
  static std::mutex sMutex;
  static double sTokens = kLogBurst;
  static Clock::time_point sLast = Clock::now();
  static uint64_t sLeftOut = 0;
  std::lock_guard<std::mutex> lock(sMutex);
  const Clock::time_point now = Clock::now();
  sTokens = std::min(kLogBurst,
                     sTokens + std::chrono::duration<double>(now - sLast).count() * kLogPerSecond);
  sLast = now;
  if (leftOut) *leftOut = 0;
  if (sTokens < 1) {
    ++sLeftOut;
    return false;
  }
  sTokens -= 1;
  if (leftOut) *leftOut = sLeftOut;
  sLeftOut = 0;
  return true;
}

void ConnectionAdmission::LogLine(CLogFile* log, const char* format, ...) {
  if (!log || !log->IsOpen()) return;
  uint64_t leftOut = 0;
  if (!AllowLogLine(&leftOut)) return;
  if (leftOut > 0)
    log->TimedLog("...%llu connection log lines left out\n", (unsigned long long)leftOut);
  va_list args;
  va_start(args, format);
  log->TimedLogV(0, format, args);
  va_end(args);
}
