// CNetConnection: who is on the other side.
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bedrock/CNetConnection.h"

namespace {

// Gives the numeric text of an IPv4 or IPv6 address and, when port is not null, the port in host
// byte order. For another family the text is empty and *port is left as it was.
std::string AddressText(const sockaddr_storage& ss, uint16_t* port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (ss.ss_family == AF_INET6) {
    const auto* sa = reinterpret_cast<const sockaddr_in6*>(&ss);
    ::inet_ntop(AF_INET6, &sa->sin6_addr, text, sizeof text);
    if (port) *port = ntohs(sa->sin6_port);
  } else if (ss.ss_family == AF_INET) {
    const auto* sa = reinterpret_cast<const sockaddr_in*>(&ss);
    ::inet_ntop(AF_INET, &sa->sin_addr, text, sizeof text);
    if (port) *port = ntohs(sa->sin_port);
  }
  return text;
}

// The address as the kernel's socket tables print it: 8 hex digits (IPv4) or 32 (IPv6),
// each 32-bit word in host byte order; and the port as 4 hex digits.
std::string ProcAddress(const sockaddr_storage& ss, unsigned* port) {
  char text[40] = "";
  if (ss.ss_family == AF_INET6) {
    const auto* sa = reinterpret_cast<const sockaddr_in6*>(&ss);
    uint32_t words[4];
    std::memcpy(words, &sa->sin6_addr, sizeof words);
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", words[0], words[1], words[2],
                  words[3]);
    *port = ntohs(sa->sin6_port);
  } else {
    const auto* sa = reinterpret_cast<const sockaddr_in*>(&ss);
    uint32_t word;
    std::memcpy(&word, &sa->sin_addr, sizeof word);
    std::snprintf(text, sizeof text, "%08X", word);
    *port = ntohs(sa->sin_port);
  }
  return text;
}

// Finds the socket whose local end is `local` and remote end `remote` in one table and
// gives its owner's uid.
bool FindSocketOwner(const char* table, const std::string& local, unsigned localPort,
                     const std::string& remote, unsigned remotePort, unsigned* uid) {
  FILE* file = std::fopen(table, "re");
  if (!file) return false;
  char line[512];
  bool found = false;
  (void)!std::fgets(line, sizeof line, file);  // column titles
  while (!found && std::fgets(line, sizeof line, file)) {
    char localText[64], remoteText[64];
    // The starred fields are skipped and not counted by sscanf, so a full row gives 6 conversions;
    // a row that gives fewer is passed over.
    unsigned lp, rp, state, owner;
    // "  sl  local_address rem_address   st tx_queue:rx_queue tr:tm->when retrnsmt   uid"
    if (std::sscanf(line, " %*d: %63[0-9A-Fa-f]:%x %63[0-9A-Fa-f]:%x %x %*x:%*x %*x:%*x %*x %u",
                    localText, &lp, remoteText, &rp, &state, &owner) != 6)
      continue;
    if (lp == localPort && rp == remotePort && strcasecmp(localText, local.c_str()) == 0 &&
        strcasecmp(remoteText, remote.c_str()) == 0) {
      *uid = owner;
      // *uid is written only on a match, so the caller must test the result before using it.
      found = true;
    }
  }
  std::fclose(file);
  return found;
}

bool IsLoopback(const sockaddr_storage& ss) {
  if (ss.ss_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(&ss)->sin_addr.s_addr) >> 24) == 127;
  if (ss.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
  }
  return false;
}

bool IsMapped(const sockaddr_storage& ss) {
  return ss.ss_family == AF_INET6 &&
         IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_addr);
}

// REQUIRES: IsMapped(ss). The port is copied without conversion, since both structures hold it in
// network byte order.
sockaddr_storage Unmapped(const sockaddr_storage& ss) {
  const auto* sa6 = reinterpret_cast<const sockaddr_in6*>(&ss);
  sockaddr_storage out{};
  auto* sa4 = reinterpret_cast<sockaddr_in*>(&out);
  sa4->sin_family = AF_INET;
  sa4->sin_port = sa6->sin6_port;
  std::memcpy(&sa4->sin_addr, &sa6->sin6_addr.s6_addr[12], 4);
  return out;
}

}  // namespace

// Gives an empty string and port 0 when there is no descriptor or the socket has no peer.
std::string CNetConnection::GetPeerAddress(uint16_t* port) const {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  int fd = mFd.load();
  if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    if (port) *port = 0;
    return std::string();
  }
  return AddressText(ss, port);
}

// Takes "localhost" or a numeric address; other names are not resolved and give false. An address
// outside loopback is local when an interface of this machine has it.
bool CNetConnection::IsLocalAddress(const std::string& host) {
  if (host == "localhost") return true;
  in_addr a4;
  in6_addr a6;
  if (::inet_pton(AF_INET, host.c_str(), &a4) == 1) {
    if ((ntohl(a4.s_addr) >> 24) == 127) return true;
  } else if (::inet_pton(AF_INET6, host.c_str(), &a6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
      if (a6.s6_addr[12] == 127) return true;
      std::memcpy(&a4, &a6.s6_addr[12], 4);
      // The dotted text takes the IPv4 branch at the top, so this recurses once at most.
      // Interfaces list such an address as IPv4, which a 16-byte comparison would miss.
      return IsLocalAddress(std::string(inet_ntoa(a4)));
    }
  } else {
    return false;
  }
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool local = false;
  for (ifaddrs* i = list; i && !local; i = i->ifa_next) {
    if (!i->ifa_addr) continue;
    // The colon tells which of a4 and a6 was filled by inet_pton; the other is uninitialised and
    // must not be compared.
    if (i->ifa_addr->sa_family == AF_INET && host.find(':') == std::string::npos)
      local = std::memcmp(&reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, &a4, 4) == 0;
    else if (i->ifa_addr->sa_family == AF_INET6 && host.find(':') != std::string::npos)
      local = std::memcmp(&reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr, &a6, 16) == 0;
  }
  ::freeifaddrs(list);
  return local;
}

// Looks up the uid that owns the peer's socket in the kernel's tables. Those list this machine's
// sockets only, hence the loopback test first; a failed call or lookup gives false.
bool CNetConnection::IsPeerSameUser() const {
  int fd = mFd.load();
  if (fd < 0) return false;
  sockaddr_storage self{}, peer{};
  socklen_t selfLen = sizeof self, peerLen = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLen) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
    return false;
  if (!IsLoopback(peer)) return false;
  // The peer's socket is the one whose local end is our remote end and vice versa.
  unsigned selfPort, peerPort, uid;
  std::string selfText = ProcAddress(self, &selfPort);
  std::string peerText = ProcAddress(peer, &peerPort);
  const char* table = peer.ss_family == AF_INET6 ? "/proc/net/tcp6" : "/proc/net/tcp";
  // With our port 5000 and the peer's 40000, the row sought has local port 40000 and remote port
  // 5000. The row with the ports the other way round is our own socket.
  bool found = FindSocketOwner(table, peerText, peerPort, selfText, selfPort, &uid);
  // On a dual-stack listener an IPv4 peer shows as ::ffff:a.b.c.d, while its own socket is
  // listed in the IPv4 table.
  if (!found && IsMapped(peer) && IsMapped(self)) {
    sockaddr_storage self4 = Unmapped(self), peer4 = Unmapped(peer);
    // Both port variables already hold these same values from the first lookup, so the order in
    // which the arguments are evaluated does not matter.
    found = FindSocketOwner("/proc/net/tcp", ProcAddress(peer4, &peerPort), peerPort,
                            ProcAddress(self4, &selfPort), selfPort, &uid);
  }
  // uid is set only when found is true, so the order of this test matters.
  return found && uid == unsigned(::geteuid());
}
