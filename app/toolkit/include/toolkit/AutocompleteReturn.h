// AutocompleteReturn: Return or Enter on a completion chosen in a completer's popup first
// puts the completion in (the completer's activated), then triggers the line edit (its
// returnPressed), so that the search runs on the chosen word and not on the one being typed.
// Return with nothing chosen triggers the line edit once, as in the field. Install it after the
// completer has its model: QCompleter::setModel puts the completer's own key handling first
// again. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

class QCompleter;
class QLineEdit;

class AutocompleteReturn : public QObject {
  Q_OBJECT
public:
  // Makes `completer` the field's own (it completes the whole text); the field keeps the
  // watcher (it is its child).
  static AutocompleteReturn* install(QLineEdit* field, QCompleter* completer);
  // For a completer that puts its completion in itself (through activated) and may serve
  // several fields in turn: the field triggered is the completer's widget at the time.
  // The completer keeps the watcher.
  static AutocompleteReturn* watch(QCompleter* completer);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  AutocompleteReturn(QObject* parent, QCompleter* completer);

  QPointer<QCompleter> mCompleter;
};
