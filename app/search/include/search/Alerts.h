// Alerts: the system beep of the search window (an incorrect search string, a merge that has
// no tab on its left). Each beep is counted, so that a test can tell that it sounded. Main
// thread only.
#pragma once

namespace Alerts {
// Sounds the system beep.
void beep();
// How many beeps sounded since the start.
int beepCount();
}  // namespace Alerts
