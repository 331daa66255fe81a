// CNetConnection: listening, accepting and connecting.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bedrock/CNetConnection.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// Closes the descriptor on every early return or throw; Release hands it to the caller and leaves
// the destructor nothing to close.
struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// Binds one listening socket to addr:port. Returns the fd, or -1 with errno set.
int BindOne(int family, const void* address, uint16_t port, bool dualStack, int backlog) {
  FdGuard guard;
  // Non-blocking, so that accept4 cannot hang if a client vanishes between poll and accept.
  guard.fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (guard.fd < 0) return -1;
  int one = 1;
  ::setsockopt(guard.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int rc;
  if (family == AF_INET6) {
    // With 0 the IPv6 socket also takes IPv4 clients; with 1 it leaves IPv4 to a separate socket
    // on the same port.
    int v6only = dualStack ? 0 : 1;
    ::setsockopt(guard.fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(port);
    // The address is already in network byte order, an in6_addr here and an in_addr below; only
    // the port is converted.
    std::memcpy(&sa.sin6_addr, address, sizeof sa.sin6_addr);
    rc = ::bind(guard.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } else {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr, address, sizeof sa.sin_addr);
    rc = ::bind(guard.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  if (rc != 0 || ::listen(guard.fd, backlog) != 0) return -1;
  return guard.Release();
}

// Asks the kernel, since after binding to port 0 only it knows the number picked. Gives 0 on
// failure.
uint16_t BoundPort(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

// EACCES, as for a privileged port, counts as taken too, so Listen moves on to the next port of
// the range.
bool IsAddressInUse(int err) { return err == EADDRINUSE || err == EACCES; }
}  // namespace

uint16_t CNetConnection::Listen(bool acceptRemote, uint16_t firstPort, uint16_t lastPort,
                                int backlog) {
  CloseSockets();
  if (lastPort < firstPort) lastPort = firstPort;
  if (backlog < 1) backlog = 1;
  const in_addr loop4 = {htonl(INADDR_LOOPBACK)};
  const in_addr any4 = {htonl(INADDR_ANY)};
  int lastErr = 0;
  // The counter is wider than a port: with lastPort 65535 a 16-bit one would wrap to 0 and never
  // end the loop.
  for (uint32_t port = firstPort; port <= lastPort; ++port) {
    // Port 0 picks a free port for the first address; the second address must then get the
    // same one, which can fail when another program holds it there: try a few picks.
    for (int attempt = 0; attempt < (port == 0 ? 16 : 1); ++attempt) {
      std::vector<int> fds;
      uint16_t bound = 0;
      if (acceptRemote) {
        int fd = BindOne(AF_INET6, &in6addr_any, uint16_t(port), true, backlog);
        // No usable IPv6 on this machine: serve IPv4 alone.
        if (fd < 0 && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL))
          fd = BindOne(AF_INET, &any4, uint16_t(port), false, backlog);
        if (fd < 0) {
          lastErr = errno;
          break;
        }
        fds.push_back(fd);
        bound = BoundPort(fd);
      } else {
        int fd4 = BindOne(AF_INET, &loop4, uint16_t(port), false, backlog);
        if (fd4 < 0) {
          lastErr = errno;
          break;
        }
        fds.push_back(fd4);
        bound = BoundPort(fd4);
        // Uses bound rather than port, so that a port picked by the kernel is the same for both
        // addresses. Without IPv6 the IPv4 socket serves alone.
        int fd6 = BindOne(AF_INET6, &in6addr_loopback, bound, false, backlog);
        if (fd6 >= 0) {
          fds.push_back(fd6);
        } else if (errno != EAFNOSUPPORT && errno != EADDRNOTAVAIL) {
          // ::1 exists but that port is taken there: this port does not serve both.
          lastErr = errno;
          ::close(fd4);
          // With port 0 this asks for another pick; otherwise the single attempt is over and the
          // next port follows.
          continue;
        }
      }
      mListenFds = fds;
      mLocalPort = bound;
      mOpen = true;
      return bound;
    }
    // Only a taken port justifies trying the next one. In the range 8000 to 8002, EADDRINUSE on
    // 8000 leads to 8001, while running out of descriptors throws at once.
    if (lastErr != 0 && !IsAddressInUse(lastErr))
      throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, NetErrors::kListen, lastErr,
                                  "listen");
    // A range starting at 0 means any free port, so the rest of it is not tried.
    if (port == 0) break;
  }
  throw HierarchicalException(NetErrors::kClass, NetErrors::kRefused, NetErrors::kListen, lastErr,
                              "no free port");
}

// Waits on all listening sockets and returns a new connection that the caller owns. A
// timeoutSeconds of 0 or less waits without limit; otherwise one deadline covers all rounds of the
// loop.
CNetConnection* CNetConnection::Accept(int timeoutSeconds) {
  constexpr int kWhen = NetErrors::kAccept;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    CheckUsable(kWhen);
    std::vector<pollfd> fds;
    for (int fd : mListenFds) fds.push_back({fd, POLLIN, 0});
    if (fds.empty())
      throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, kWhen, 0, "not listening");
    fds.push_back({mWakeFd, POLLIN, 0});
    int wait = -1;
    if (timeoutSeconds > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = int(std::max<long long>(0, left.count()));
    }
    int n = ::poll(fds.data(), nfds_t(fds.size()), wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, kWhen, errno, "poll");
    }
    // Close and Interrupt set their flags before writing to mWakeFd, so a wake-up from either
    // throws here, before anything is drained.
    CheckUsable(kWhen);
    if (fds.back().revents) DrainWake();  // stale: its cause is already undone
    if (n == 0) throw HierarchicalException(NetErrors::kClass, NetErrors::kTimeOut, kWhen, 0, "time-out");
    // Stops one short, because the last entry is mWakeFd.
    for (size_t i = 0; i + 1 < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // The flags must be given again, as Linux does not pass them on from the listening socket.
      int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        // The client may be gone already, or another thread may have taken it: try the next
        // socket, then wait again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ||
            errno == ECONNABORTED)
          continue;
        // Close shuts the listening sockets down, which makes accept fail; this reports "not open"
        // instead of a system error.
        CheckUsable(kWhen);
        throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, kWhen, errno, "accept");
      }
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // The constructor can throw before it has taken over fd, which must then be closed here.
      try {
        return new CNetConnection(fd);
      } catch (...) {
        ::close(fd);
        throw;
      }
    }
  }
}

// Only stores the target; a connection that is already open is unaffected until the next Connect.
void CNetConnection::SetPeer(const std::string& host, uint16_t port) {
  mPeerHost = host;
  mPeerPort = port;
}

// Tries the resolved addresses in turn until one connects. CloseSockets also clears mInterrupted,
// so only an Interrupt that arrives after it stops the attempt.
void CNetConnection::Connect(int timeoutSeconds) {
  constexpr int kWhen = NetErrors::kConnect;
  CloseSockets();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::string service = std::to_string(mPeerPort);
  int rc = ::getaddrinfo(mPeerHost.c_str(), service.c_str(), &hints, &list);
  if (rc != 0 || list == nullptr)
    throw HierarchicalException(NetErrors::kClass, NetErrors::kHostNotResolved, kWhen, rc, mPeerHost.c_str());
  // Frees the address list on return and on each throw below.
  struct ListGuard {
    addrinfo* l;
    ~ListGuard() { ::freeaddrinfo(l); }
  } listGuard{list};

  using Clock = std::chrono::steady_clock;
  // Shared by all addresses and started after name resolution: of 10 seconds, a first address that
  // fails after 7 leaves 3 for the second.
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  bool allRefused = true;
  int lastErr = 0;
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    // CheckUsable would not do here, because mOpen stays false until a connection stands.
    if (mInterrupted)
      throw HierarchicalException(NetErrors::kClass, NetErrors::kInterrupted, kWhen, 0, "interrupted");
    FdGuard guard;
    guard.fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (guard.fd < 0) {
      lastErr = errno;
      allRefused = false;
      continue;
    }
    int r = ::connect(guard.fd, ai->ai_addr, ai->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd fds[2] = {{guard.fd, POLLOUT, 0}, {mWakeFd, POLLIN, 0}};
      int wait = -1;
      if (timeoutSeconds > 0) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        wait = int(std::max<long long>(0, left.count()));
      }
      int n;
      do {
        n = ::poll(fds, 2, wait);
      } while (n < 0 && errno == EINTR);
      if (mInterrupted)
        throw HierarchicalException(NetErrors::kClass, NetErrors::kInterrupted, kWhen, 0, "interrupted");
      if (n == 0) throw HierarchicalException(NetErrors::kClass, NetErrors::kTimeOut, kWhen, 0, "time-out");
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(guard.fd, SOL_SOCKET, SO_ERROR, &err, &len);
      r = err == 0 ? 0 : -1;
      errno = err;
    }
    if (r == 0) {
      int one = 1;
      ::setsockopt(guard.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // The descriptor is stored before mOpen is set, so a thread that sees the connection open
      // also finds its socket.
      mFd = guard.Release();
      mOpen = true;
      return;
    }
    lastErr = errno;
    // A single other failure is enough to rule out kRefused, which is meant for hosts where every
    // address refused.
    if (lastErr != ECONNREFUSED) allRefused = false;
  }
  if (allRefused)
    throw HierarchicalException(NetErrors::kClass, NetErrors::kRefused, kWhen, ECONNREFUSED, "refused");
  // The kernel's own time-out is reported like ours, but only if the last address tried ended that
  // way.
  if (lastErr == ETIMEDOUT)
    throw HierarchicalException(NetErrors::kClass, NetErrors::kTimeOut, kWhen, lastErr, "time-out");
  throw HierarchicalException(NetErrors::kClass, NetErrors::kSystem, kWhen, lastErr, "connect");
}
