// ApplicationSetup: what the application does to the QApplication before any window opens:
// its names and the application domain of its user defaults, and the process-wide event
// filters of the toolkit (a mouse press elsewhere closes the open tag popovers; Qt's own helper
// buttons get accessible names).
#pragma once

class QApplication;

class ApplicationSetup {
public:
  // The application's user-defaults domain.
  static constexpr const char* kApplicationDomain = "com.hvnsoft.Quorval";

  static void configure(QApplication& app);
};
