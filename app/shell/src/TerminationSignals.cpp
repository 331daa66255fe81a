/*
 * Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop: the handler writes a byte
 * to a socket pair, and a notifier on the other end calls quit(). install() needs an existing
 * application object, which owns the notifier.
 */
#include "shell/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int sPipe[2] = {-1, -1};

// Runs in signal context, where Qt must not be called; write() is async-signal-safe.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(sPipe[1], &byte, 1);
}
}  // namespace

void TerminationSignals::install() {
  // A descriptor that is already open means an earlier call did the work.
  if (sPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sPipe) != 0) return;
  auto* notifier = new QSocketNotifier(sPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
    char byte;
    [[maybe_unused]] const ssize_t n = ::read(sPipe[0], &byte, 1);
    QCoreApplication::quit();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
