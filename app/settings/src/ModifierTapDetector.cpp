#include "settings/ModifierTapDetector.h"

ModifierTapDetector::ModifierTapDetector(int64_t modifierKeys, int64_t count) : mWanted(modifierKeys), mCount(count) {}

void ModifierTapDetector::reset() {
  mTaps = 0;
  mChordFull = false;
}

void ModifierTapDetector::keyPressed(int64_t modifierBit, int64_t ms) {
  if (mHeld == 0) {
    mChordFull = false;
    mSpoiled = false;
    mPressMs = ms;
    if (mTaps > 0 && ms - mLastTapMs > kMaxPauseMs) mTaps = 0;
  }
  if (modifierBit == 0 || (modifierBit & mWanted) == 0) {
    // A typed key or a modifier outside the shortcut: this press is not part of it.
    mSpoiled = true;
    mTaps = 0;
  }
  mHeld |= modifierBit;
  if (!mSpoiled && mHeld == mWanted) mChordFull = true;
}

bool ModifierTapDetector::keyReleased(int64_t modifierBit, int64_t ms) {
  // A release of a key not down (the display reports some twice): nothing happened.
  if (modifierBit != 0 && (mHeld & modifierBit) == 0) return false;
  mHeld &= ~modifierBit;
  if (mHeld != 0) return false;
  // A modifier held down for a while is held for a click or a drag, not pressed.
  const bool tapped = mChordFull && !mSpoiled && mWanted != 0 && mCount >= 1 && ms - mPressMs <= kMaxPauseMs;
  mChordFull = false;
  if (!tapped) {
    mTaps = 0;
    return false;
  }
  ++mTaps;
  mLastTapMs = ms;
  if (mTaps < mCount) return false;
  reset();
  return true;
}
