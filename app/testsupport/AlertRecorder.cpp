/*
 * Hooks into Alert's modal run, so that each alert is noted in three parallel lists and answered
 * without waiting for a person.
 */
#include "qtestsupport/AlertRecorder.h"

#include <QPushButton>

namespace qtestsupport {

AlertRecorder::AlertRecorder() {
  // The hook holds this object's address, and the destructor clears the one shared hook, so two
  // recorders must not overlap.
  Alert::setRunHookForTesting([this](Alert& alert) {
    SeenAlert shown{alert.messageText(), alert.informativeText(), {}};
    for (QPushButton* button : alert.buttons()) shown.buttons << button->text();
    seen.push_back(shown);
    messages << shown.message + " / " + shown.informative;
    buttons << shown.buttons;
    return answerFor ? answerFor(shown) : answer;
  });
}

AlertRecorder::~AlertRecorder() { Alert::setRunHookForTesting(nullptr); }

void AlertRecorder::clear() {
  seen.clear();
  messages.clear();
  buttons.clear();
}

QStringList AlertRecorder::messageTexts() const {
  QStringList texts;
  for (const SeenAlert& alert : seen) texts << alert.message;
  return texts;
}

}  // namespace qtestsupport
