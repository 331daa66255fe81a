// ModifierTapDetector: the tray helper's keyboard shortcut, a set of modifier keys pressed
// together and released, a given number of times in a row ("Ctrl pressed twice"). Fed with
// every key press and release seen on the display, it says when the shortcut is complete.
// Any other key, an extra modifier, a press held longer than kMaxPauseMs or a pause longer
// than that between two presses starts the count again. Pure logic; one thread.
#pragma once

#include <cstdint>

class ModifierTapDetector {
public:
  // Longest pause between the release of one press and the next press, as in a double click.
  static constexpr int64_t kMaxPauseMs = 500;

  // The modifier keys are the preference domain's bits (0x10000 Caps Lock, 0x20000 Shift,
  // 0x40000 Ctrl, 0x80000 Alt, 0x100000 Meta); 0 keys or a count below 1 never fires.
  ModifierTapDetector(int64_t modifierKeys, int64_t count);

  // `modifierBit` is the key's bit, 0 for a key that is no modifier; `ms` a monotonic time.
  // keyPressed answers nothing; keyReleased answers true when this release completes the
  // shortcut (the count starts again after it).
  void keyPressed(int64_t modifierBit, int64_t ms);
  bool keyReleased(int64_t modifierBit, int64_t ms);

private:
  void reset();

  int64_t mWanted;
  int64_t mCount;
  int64_t mHeld = 0;       // modifiers down now
  bool mChordFull = false;  // the wanted set was down together, and nothing else
  bool mSpoiled = false;    // another key went down during this press
  int64_t mPressMs = 0;    // when the first key of this press went down
  int64_t mTaps = 0;
  int64_t mLastTapMs = 0;
};
