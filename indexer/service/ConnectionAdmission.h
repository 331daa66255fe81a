// ConnectionAdmission: what a listener lets in. It bounds the connections of one peer
// address and of all peers together, keeps the greeting an accepted peer must give (read on
// that peer's own thread, with one time-out for the whole line, so that no peer can hold up
// the accept loop or another peer), and limits the rate of the per-connection log lines, so
// that a flood of connections cannot fill the log.
//
// Ownership: made by the listener and shared (std::shared_ptr) with every Ticket it hands
// out; a Ticket lives as long as the connection it admitted (its per-connection thread owns
// it), also after the listener has gone, and gives its place back when destroyed.
// Threads: any; the counts and the log-rate bucket have their own mutexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CLogFile;
class CNetConnection;

class ConnectionAdmission : public std::enable_shared_from_this<ConnectionAdmission> {
public:
  static constexpr size_t kMaxConnectionsPerPeer = 64;
  static constexpr size_t kMaxConnections = 256;
  static constexpr int kGreetingMilliseconds = 10000;
  static constexpr size_t kGreetingMax = 256;

  // greeting: the line a peer must send (trailing blanks ignored); reply: what it gets back.
  ConnectionAdmission(std::string greeting, std::string reply,
                      size_t maxPerPeer = kMaxConnectionsPerPeer,
                      size_t maxTotal = kMaxConnections);

  // One admitted connection.
  class Ticket {
  public:
    ~Ticket();
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    // Reads the greeting (one time-out for the whole line) and answers it in one write.
    // False on a wrong greeting, a time-out or a broken connection. Never throws.
    bool Greet(CNetConnection& connection) const;
    const std::string& Host() const { return mHost; }

  private:
    friend class ConnectionAdmission;
    Ticket(std::shared_ptr<ConnectionAdmission> owner, std::string host)
        : mOwner(std::move(owner)), mHost(std::move(host)) {}
    std::shared_ptr<ConnectionAdmission> mOwner;
    std::string mHost;
  };

  // A ticket for one more connection from `host`; null when that peer, or all peers
  // together, already have as many as the bounds allow.
  std::unique_ptr<Ticket> Admit(const std::string& host);
  size_t Count() const;
  size_t CountOf(const std::string& host) const;
  size_t MaxPerPeer() const { return mMaxPerPeer; }
  size_t MaxTotal() const { return mMaxTotal; }

  // Exchanges the greeting on `connection` (see Ticket::Greet).
  bool Greet(CNetConnection& connection, int totalMilliseconds) const;

  // Rate limit of the per-connection log lines of the whole process: true when one more
  // line may be written now (a burst of kLogBurst, then kLogPerSecond a second). When lines
  // were left out since the last allowed one, *leftOut gets their number (else 0).
  static constexpr double kLogBurst = 200;
  static constexpr double kLogPerSecond = 20;
  static bool AllowLogLine(uint64_t* leftOut = nullptr);
  // A time-stamped per-connection line into `log` (when it is open) under that limit, after
  // a line that says how many were left out when some were.
  static void LogLine(CLogFile* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same for refused connections and documents, under a limit of their own (a burst of
  // 20, then one a second).
  static void LogRefusal(CLogFile* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
  void Release(const std::string& host);

  const std::string mGreeting;
  const std::string mReply;
  const size_t mMaxPerPeer;
  const size_t mMaxTotal;
  mutable std::mutex mMutex;
  std::map<std::string, size_t> mPerPeer;
  size_t mTotal = 0;
};
