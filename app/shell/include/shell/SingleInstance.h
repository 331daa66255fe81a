// SingleInstance: one running copy per session. The first copy owns the session-bus name
// "com.hvnsoft.Quorval"; a second copy hands its arguments to the first (OpenArguments),
// says "%@ is already running" and ends.
#pragma once

#include <QStringList>

class SingleInstance {
public:
  // True when this copy owns the name (or there is no session bus to ask).
  static bool claim();
  // Hands the arguments to the running copy; false when it did not answer.
  static bool handOver(const QStringList& arguments);
  // With "--relaunch-after=<process>" among the arguments: waits (at most 30 s) until that
  // process has ended, so that the relaunched copy can claim the session.
  static void waitForRelaunchingCopy(const QStringList& arguments);
  // The alert of a second copy ("Cancel").
  static void showAlreadyRunning();
};
