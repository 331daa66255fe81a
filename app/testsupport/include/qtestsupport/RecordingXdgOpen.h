// RecordingXdgOpen: puts the stand-in "xdg-open" and "gio" of the tests (tests/support/bin, the
// ones the end-to-end walks use too) first on this process's PATH, so that what the code under
// test hands to the desktop is noted in a file of the test's private folder and nothing opens.
// One per test program; main thread only.
#pragma once

#include <QString>
#include <QStringList>

namespace qtestsupport {

class RecordingXdgOpen {
public:
  RecordingXdgOpen();
  // What the desktop was asked to open so far, in order.
  QStringList opened() const;
  // Forgets it.
  void clear() const;

private:
  QString mRecord;
};

}  // namespace qtestsupport
