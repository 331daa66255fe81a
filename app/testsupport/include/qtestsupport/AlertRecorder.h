// AlertRecorder: while it lives, every alert the code under test would show is answered at once
// instead (with `answer`, or what `answerFor` gives for it) and noted: its message, informative
// text and button titles. One per test; main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "toolkit/Alert.h"

namespace qtestsupport {

// What one alert showed.
struct SeenAlert {
  QString message, informative;
  QStringList buttons;
};

class AlertRecorder {
public:
  AlertRecorder();
  ~AlertRecorder();
  AlertRecorder(const AlertRecorder&) = delete;
  AlertRecorder& operator=(const AlertRecorder&) = delete;

  // Forgets the alerts noted so far.
  void clear();
  // The message texts alone, in order.
  QStringList messageTexts() const;

  // The code every alert is answered with, unless `answerFor` is set.
  int answer = Alert::FirstButton;
  // When set, gives the code for each alert from what it shows.
  std::function<int(const SeenAlert&)> answerFor;

  // The alerts noted, in order: whole, as "message / informative", and their button titles.
  std::vector<SeenAlert> seen;
  QStringList messages;
  QList<QStringList> buttons;
};

}  // namespace qtestsupport
