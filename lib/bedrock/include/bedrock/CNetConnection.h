// CNetConnection: one TCP endpoint, either a listener or a connected stream.
//
// A listener is made with Listen and hands out new connections with Accept (caller owns
// them). A client sets its peer (SetPeer) and calls Connect, which tries every address the
// host name resolves to. Reads, writes, accepts and connects wait with poll, so each takes a
// time-out in seconds (0 = no limit) and can be woken by Interrupt from any other thread.
// Writes never raise SIGPIPE.
//
// Thread rule: one reader (ReadLine, Read, Accept) and one writer (Write) may work at the
// same time from two threads; Interrupt and Close may be called from any thread. Everything
// else is for the owning thread. Deleting the object closes it.
//
// Errors are HierarchicalException levels of class "NetC":
//   what 1  time-out               (when = the operation, see below)
//   what 2  host name not resolved (err = getaddrinfo code)
//   what 3  connection closed by the peer
//   what 4  interrupted (Interrupt was called)
//   what 5  refused: connect refused by every address (when 1), or no port of the range
//           could be bound (when 5)
//   what 6  line longer than the maximum of ReadLine
//   what 7  system failure (err = errno); also a listener closed under a blocked Accept
//           (when 3)
//   what 8  not open / not connected
// when: 1 connect, 2 read, 3 accept, 4 write, 5 listen.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/CMutex.h"

class CThread;

class CNetConnection {
public:
  CNetConnection();
  ~CNetConnection();
  CNetConnection(const CNetConnection&) = delete;
  CNetConnection& operator=(const CNetConnection&) = delete;

  // The longest line every protocol reads with ReadLine: greetings, version lines and the
  // XML stream header lines stay within it.
  static constexpr size_t kMaxLine = 256;

  // ---- listening

  // Binds the first free port of [firstPort, lastPort] (0 and 0: any free port) and listens
  // with the backlog. With acceptRemote false it binds the loopback addresses 127.0.0.1 and
  // ::1 (both, on the same port, when the machine has IPv6); with true every address (IPv6
  // dual stack, else IPv4). A listener may listen again after Close. Returns the bound port.
  // Throws ("NetC", 5, 5) when no port of the range is free, ("NetC", 7, 5, errno) otherwise.
  uint16_t Listen(bool acceptRemote, uint16_t firstPort, uint16_t lastPort, int backlog);
  uint16_t GetLocalPort() const { return mLocalPort; }

  // Waits for the next peer (timeoutSeconds 0 = no limit) and returns its connection; caller
  // owns the result. Throws ("NetC", 1, 3) on time-out, ("NetC", 4, 3) after Interrupt,
  // ("NetC", 7, 3) when the listener was closed meanwhile or accept failed.
  CNetConnection* Accept(int timeoutSeconds = 0);

  // ---- connecting

  void SetPeer(const std::string& host, uint16_t port);
  // Connects to the peer set with SetPeer, trying each resolved address in turn until one
  // answers; the time-out bounds the whole attempt. Throws ("NetC", 5, 1) when every address
  // refused, ("NetC", 1, 1) on time-out, ("NetC", 2, 1) for an unknown host, ("NetC", 4, 1)
  // after Interrupt, ("NetC", 7, 1, errno) otherwise.
  void Connect(int timeoutSeconds);
  void Connect(const std::string& host, uint16_t port, int timeoutSeconds) {
    SetPeer(host, port);
    Connect(timeoutSeconds);
  }

  // ---- a connected stream

  // The peer's numeric address ("127.0.0.1", "::1", "::ffff:10.0.0.2", …) and port.
  std::string GetPeerAddress(uint16_t* port = nullptr) const;
  // True for "localhost", a loopback address (127/8, ::1, ::ffff:127/8) or an address of one
  // of this machine's interfaces.
  static bool IsLocalAddress(const std::string& host);
  // True when the peer is on this machine (loopback) and its socket belongs to the same Unix
  // user as this process, as the kernel's TCP socket tables say. False when it cannot tell.
  bool IsPeerSameUser() const;

  // Reads one line and stores it without its line end ("\n", a "\r" before it is dropped
  // too). timeoutSeconds bounds each wait for data (0 = no limit). Throws ("NetC", 6, 2) when
  // no line end comes within maxLength bytes, ("NetC", 3, 2) when the peer closes first, and
  // the time-out, interrupt and system failures of class "NetC" with when 2.
  void ReadLine(std::string& line, int timeoutSeconds, size_t maxLength = kMaxLine);
  // The same with one time-out for the whole line, however the peer spreads its bytes.
  void ReadLineWithin(std::string& line, int totalMilliseconds, size_t maxLength = kMaxLine);
  // Reads exactly `length` bytes (bytes already buffered by ReadLine come first).
  // timeoutSeconds bounds each wait for more data. Throws as ReadLine.
  void Read(void* buffer, size_t length, int timeoutSeconds);
  // The same with one time-out for the whole length, however the peer spreads its bytes.
  void ReadWithin(void* buffer, size_t length, int totalMilliseconds);
  // Writes the whole buffer; timeoutSeconds bounds each wait for room. Throws ("NetC", 1, 4)
  // on time-out, ("NetC", 3, 4) when the peer has gone, ("NetC", 7, 4, errno) otherwise.
  void Write(const void* buffer, size_t length, int timeoutSeconds = 60);
  void Write(const std::string& text, int timeoutSeconds = 60) {
    Write(text.data(), text.size(), timeoutSeconds);
  }

  // ---- any state

  // Makes a blocked (or the next) Accept, Connect, ReadLine or Read fail with ("NetC", 4).
  // Stays in effect until the next Listen or Connect. The thread argument is informative:
  // every waiter is woken. Safe from any thread.
  void Interrupt(CThread* thread = nullptr);
  // Wakes the reader's WaitReadable once (nothing fails; other waits are not disturbed), so
  // that a thread idling on its connection can look at work handed to it. Safe from any thread.
  void Nudge();
  // The reader's idle wait: true when bytes are waiting (buffered by ReadLine or in the
  // socket), false on time-out (milliseconds) or after a Nudge. For a reader that also has
  // other work: a short wait, its other work, the next wait. Throws as ReadLine on interrupt
  // or failure.
  bool WaitReadable(int timeoutMs);
  // Closes the socket(s); a blocked Accept or read on another thread fails. Never throws;
  // closing twice is harmless.
  void Close();
  bool IsOpen() const { return mOpen.load(); }

private:
  explicit CNetConnection(int connectedFd);
  void CloseSockets();
  void DrainWake();
  // Waits until fd is ready for `events` or the wake-up fd fires; false on time-out.
  bool WaitFor(int fd, short events, int timeoutMs, int when);
  void CheckUsable(int when) const;
  size_t ReceiveSome(void* buffer, size_t length, int timeoutMs, int when);
  // timeoutMs bounds each wait (0 = no limit), or with `total` the whole line.
  void ReadLineWaiting(std::string& line, int timeoutMs, bool total, size_t maxLength);
  void ReadWaiting(void* buffer, size_t length, int timeoutMs, bool total);

  std::vector<int> mListenFds;
  std::atomic<int> mFd{-1};
  int mWakeFd = -1;  // eventfd: readable while an interrupt or close is pending
  std::atomic<bool> mOpen{false};
  std::atomic<bool> mInterrupted{false};
  std::atomic<bool> mNudged{false};
  std::atomic<bool> mClosing{false};
  uint16_t mLocalPort = 0;
  std::string mPeerHost;
  uint16_t mPeerPort = 0;
  // Bytes read past the last line end, handed out first by the next read.
  std::string mReadBuffer;
  size_t mReadStart = 0;
  CMutex mCloseMutex;
};
