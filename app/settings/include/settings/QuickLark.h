// QuickLark: the tray helper "quorval-tray" (the counterpart of the system-menu
// application): a tray icon whose small search field hands its text to "Quorval Search"
// over D-Bus. It runs on its own, reads its settings from its own preference domain
// "com.hvnsoft.QuickLark", owns the D-Bus name of the same name while it runs, and rereads
// its settings on the signal "PrefsUpdated". These calls serve its preference pane and the
// shell; main thread only.
#pragma once

#include <QString>
#include <cstdint>

namespace QuickLark {
constexpr const char* kDomain = "com.hvnsoft.QuickLark";
constexpr const char* kService = "com.hvnsoft.QuickLark";
constexpr const char* kPath = "/com/hvnsoft/QuickLark";
constexpr const char* kInterface = "com.hvnsoft.QuickLark";
constexpr const char* kPrefsUpdated = "PrefsUpdated";
constexpr const char* kProgram = "quorval-tray";
// Keys of the domain and their values when missing.
constexpr const char* kEnabledKey = "enabled";                      // bool, true
constexpr const char* kModifierKeysKey = "modifierKeys";            // integer, 0x40000 (Control)
constexpr const char* kModifierKeysCountKey = "modifierKeysCount";  // integer, 2
constexpr int64_t kDefaultModifierKeys = 0x40000;
constexpr int64_t kDefaultModifierKeysCount = 2;

// Whether the helper runs (its D-Bus name has an owner).
bool isRunning();
// Starts the helper found beside this program; answers whether it was started.
bool start(QString* message);
// Asks a running helper to quit.
void stop();
// Starts or stops the helper as `enabled` says (the domain's "enabled" key, which the helper
// reads when it starts, must say the same), with one more stop and start when the first
// start fails.
void updateQuickLarkStatus(bool enabled);
// Tells a running helper that its settings changed.
void postPrefsUpdated();
}  // namespace QuickLark
