// AutocompleteReturn: accepting a completion with Return or Enter also triggers the line
// edit (its returnPressed), as if Return had been pressed in the field, so that choosing a
// suggested query starts the search. Install once per line edit; main thread only.
#pragma once

#include <QObject>
#include <QPointer>

class QCompleter;
class QLineEdit;

class AutocompleteReturn : public QObject {
  Q_OBJECT
public:
  // The line edit keeps the watcher (it is its child).
  static AutocompleteReturn* install(QLineEdit* field, QCompleter* completer);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  AutocompleteReturn(QLineEdit* field, QCompleter* completer);

  QPointer<QLineEdit> mField;
  QPointer<QCompleter> mCompleter;
  bool mReturnSeen = false;
};
