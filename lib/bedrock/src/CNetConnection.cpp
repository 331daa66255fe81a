// CNetConnection: sockets, waits, reads and writes. Listening and connecting live in
// CNetConnectionOpen.cpp, the peer checks in CNetConnectionPeer.cpp.
#include "bedrock/CNetConnection.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bedrock/StMutexLocker.h"
#include "toolbelt/ErrorClasses.h"

namespace {
constexpr size_t kReceiveChunk = 64 * 1024;
}  // namespace

CNetConnection::CNetConnection() {
  mWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (mWakeFd < 0)
    throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, NetErrors::kListen, errno, "eventfd");
}

CNetConnection::CNetConnection(int connectedFd) : CNetConnection() {
  mFd = connectedFd;
  mOpen = true;
}

CNetConnection::~CNetConnection() {
  Close();
  CloseSockets();
  if (mWakeFd >= 0) ::close(mWakeFd);
}

// The sockets are shut down by Close but their descriptors are released only here (from
// Listen, Connect or the destructor), so that a thread still inside a wait never touches a
// descriptor number that the process has meanwhile reused.
void CNetConnection::CloseSockets() {
  StMutexLocker locker(mCloseMutex);
  for (int fd : mListenFds) ::close(fd);
  mListenFds.clear();
  int fd = mFd.exchange(-1);
  if (fd >= 0) ::close(fd);
  mReadBuffer.clear();
  mReadStart = 0;
  // Drop pending wake-ups so that the next life of the object starts clean.
  DrainWake();
  mInterrupted = false;
  mClosing = false;
}

void CNetConnection::DrainWake() {
  uint64_t count;
  while (::read(mWakeFd, &count, sizeof count) > 0) {
  }
}

void CNetConnection::Close() {
  StMutexLocker locker(mCloseMutex);
  if (!mOpen.exchange(false)) return;
  mClosing = true;
  for (int fd : mListenFds) ::shutdown(fd, SHUT_RDWR);
  int fd = mFd.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  uint64_t one = 1;
  (void)!::write(mWakeFd, &one, sizeof one);
}

void CNetConnection::Interrupt(CThread*) {
  mInterrupted = true;
  uint64_t one = 1;
  (void)!::write(mWakeFd, &one, sizeof one);
}

void CNetConnection::Nudge() {
  mNudged = true;
  uint64_t one = 1;
  (void)!::write(mWakeFd, &one, sizeof one);
}

bool CNetConnection::WaitReadable(int timeoutMs) {
  constexpr int kWhen = NetErrors::kRead;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    CheckUsable(kWhen);
    if (mReadStart < mReadBuffer.size()) return true;
    if (mNudged.exchange(false)) return false;
    const int fd = mFd.load();
    if (fd < 0)
      throw HierarchicalException(NetErrors::kClass, NetErrors::kNotOpen, kWhen, 0, "not connected");
    pollfd fds[2] = {{fd, POLLIN, 0}, {mWakeFd, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int n = ::poll(fds, 2, int(std::max<long long>(0, left.count())));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, kWhen, errno, "poll");
    }
    if (fds[1].revents) {
      CheckUsable(kWhen);
      DrainWake();
      continue;  // a nudge is seen at the top of the loop
    }
    if (fds[0].revents) return true;
    if (n == 0) return false;
  }
}

void CNetConnection::CheckUsable(int when) const {
  if (mInterrupted)
    throw HierarchicalException(NetErrors::kClass, NetErrors::kInterrupted, when, 0, "interrupted");
  if (!mOpen)
    throw HierarchicalException(NetErrors::kClass,
                                when == NetErrors::kAccept ? NetErrors::kSystem : NetErrors::kNotOpen, when,
                                0, "not open");
}

bool CNetConnection::WaitFor(int fd, short events, int timeoutMs, int when) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    CheckUsable(when);
    pollfd fds[2] = {{fd, events, 0}, {mWakeFd, POLLIN, 0}};
    int wait = -1;
    if (timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = int(std::max<long long>(0, left.count()));
    }
    int n = ::poll(fds, 2, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, when, errno, "poll");
    }
    if (fds[1].revents) {
      CheckUsable(when);
      // A stale wake-up (its cause already undone): drop it rather than spin on it.
      DrainWake();
    }
    if (fds[0].revents) return true;
    if (n == 0 && timeoutMs > 0) return false;
  }
}

size_t CNetConnection::ReceiveSome(void* buffer, size_t length, int timeoutMs, int when) {
  // Bytes already waiting are taken at once; the wait (one more system call) comes only when
  // the socket is empty. An interrupt still wins over waiting data, as in the wait.
  bool waited = false;
  for (;;) {
    int fd = mFd.load();
    if (fd < 0) throw HierarchicalException(NetErrors::kClass, NetErrors::kNotOpen, when, 0, "not connected");
    if (waited) {
      if (!WaitFor(fd, POLLIN, timeoutMs, when))
        throw HierarchicalException(NetErrors::kClass, NetErrors::kTimeOut, when, 0, "time-out");
    } else {
      CheckUsable(when);
    }
    ssize_t n = ::recv(fd, buffer, length, MSG_DONTWAIT);
    if (n > 0) return size_t(n);
    if (n == 0) {
      CheckUsable(when);
      throw HierarchicalException(NetErrors::kClass, NetErrors::kClosedByPeer, when, 0, "closed by peer");
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waited = true;
      continue;
    }
    if (errno == EINTR) continue;
    CheckUsable(when);
    if (errno == ECONNRESET)
      throw HierarchicalException(NetErrors::kClass, NetErrors::kClosedByPeer, when, errno, "reset by peer");
    throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, when, errno, "recv");
  }
}

void CNetConnection::ReadLine(std::string& line, int timeoutSeconds, size_t maxLength) {
  ReadLineWaiting(line, timeoutSeconds * 1000, false, maxLength);
}

void CNetConnection::ReadLineWithin(std::string& line, int totalMilliseconds, size_t maxLength) {
  ReadLineWaiting(line, std::max(1, totalMilliseconds), true, maxLength);
}

void CNetConnection::ReadLineWaiting(std::string& line, int timeoutMs, bool total,
                                     size_t maxLength) {
  constexpr int kWhen = NetErrors::kRead;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  CheckUsable(kWhen);
  for (;;) {
    size_t end = mReadBuffer.find('\n', mReadStart);
    if (end != std::string::npos && end - mReadStart <= maxLength + 1) {
      size_t stop = end;
      if (stop > mReadStart && mReadBuffer[stop - 1] == '\r') --stop;
      if (stop - mReadStart <= maxLength) {
        line.assign(mReadBuffer, mReadStart, stop - mReadStart);
        mReadStart = end + 1;
        if (mReadStart == mReadBuffer.size()) {
          mReadBuffer.clear();
          mReadStart = 0;
        }
        return;
      }
    }
    // No line end within maxLength bytes (one more for a "\r"): refuse the line.
    if (mReadBuffer.size() - mReadStart > maxLength + 1)
      throw HierarchicalException(NetErrors::kClass, NetErrors::kLineTooLong, kWhen, 0, "line too long");
    if (mReadStart > 0) {
      mReadBuffer.erase(0, mReadStart);
      mReadStart = 0;
    }
    int waitMs = timeoutMs;
    if (total) {
      // One deadline for the whole line: a peer sending a byte now and then gains nothing.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0)
        throw HierarchicalException(NetErrors::kClass, NetErrors::kTimeOut, kWhen, 0, "time-out");
      waitMs = int(left);
    }
    // Read no further than the line could reach, so that a following binary body stays in
    // the socket for Read unless it arrived in the same packet.
    char chunk[512];
    size_t got = ReceiveSome(chunk, sizeof chunk, waitMs, kWhen);
    mReadBuffer.append(chunk, got);
  }
}

void CNetConnection::Read(void* buffer, size_t length, int timeoutSeconds) {
  ReadWaiting(buffer, length, timeoutSeconds * 1000, false);
}

void CNetConnection::ReadWithin(void* buffer, size_t length, int totalMilliseconds) {
  ReadWaiting(buffer, length, std::max(1, totalMilliseconds), true);
}

void CNetConnection::ReadWaiting(void* buffer, size_t length, int timeoutMs, bool total) {
  constexpr int kWhen = NetErrors::kRead;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  CheckUsable(kWhen);
  auto* out = static_cast<char*>(buffer);
  size_t buffered = std::min(length, mReadBuffer.size() - mReadStart);
  if (buffered > 0) {
    std::memcpy(out, mReadBuffer.data() + mReadStart, buffered);
    mReadStart += buffered;
    if (mReadStart == mReadBuffer.size()) {
      mReadBuffer.clear();
      mReadStart = 0;
    }
  }
  size_t done = buffered;
  while (done < length) {
    int waitMs = timeoutMs;
    if (total) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0)
        throw HierarchicalException(NetErrors::kClass, NetErrors::kTimeOut, kWhen, 0, "time-out");
      waitMs = int(left);
    }
    done += ReceiveSome(out + done, std::min(length - done, kReceiveChunk * 16), waitMs, kWhen);
  }
}

void CNetConnection::Write(const void* buffer, size_t length, int timeoutSeconds) {
  constexpr int kWhen = NetErrors::kWrite;
  const auto* in = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < length) {
    if (!mOpen) throw HierarchicalException(NetErrors::kClass, NetErrors::kNotOpen, kWhen, 0, "not open");
    int fd = mFd.load();
    if (fd < 0)
      throw HierarchicalException(NetErrors::kClass, NetErrors::kNotOpen, kWhen, 0, "not connected");
    ssize_t n = ::send(fd, in + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Writers are not woken by Interrupt (it is meant for the reader); Close shuts the
      // socket down, which ends this wait too.
      pollfd pfd = {fd, POLLOUT, 0};
      int r = ::poll(&pfd, 1, timeoutSeconds > 0 ? timeoutSeconds * 1000 : -1);
      if (r < 0 && errno != EINTR)
        throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, kWhen, errno, "poll");
      if (r == 0) throw HierarchicalException(NetErrors::kClass, NetErrors::kTimeOut, kWhen, 0, "time-out");
      continue;
    }
    if (!mOpen) throw HierarchicalException(NetErrors::kClass, NetErrors::kNotOpen, kWhen, 0, "not open");
    if (errno == EPIPE || errno == ECONNRESET)
      throw HierarchicalException(NetErrors::kClass, NetErrors::kClosedByPeer, kWhen, errno, "peer gone");
    throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, kWhen, errno, "send");
  }
}
