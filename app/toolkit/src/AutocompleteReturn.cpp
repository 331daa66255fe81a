#include "toolkit/AutocompleteReturn.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

AutocompleteReturn::AutocompleteReturn(QLineEdit* field, QCompleter* completer)
    : QObject(field), mField(field), mCompleter(completer) {
  connect(field, &QLineEdit::returnPressed, this, [this] { mReturnSeen = true; });
  if (completer->popup()) completer->popup()->installEventFilter(this);
}

AutocompleteReturn* AutocompleteReturn::install(QLineEdit* field, QCompleter* completer) {
  if (!field || !completer) return nullptr;
  field->setCompleter(completer);
  return new AutocompleteReturn(field, completer);
}

bool AutocompleteReturn::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mCompleter && mCompleter->popup()->isVisible()) {
      mReturnSeen = false;
      // After the completer has put the completion in, unless the field saw Return itself.
      QMetaObject::invokeMethod(this, [this] {
        if (mField && !mReturnSeen) Q_EMIT mField->returnPressed();
      }, Qt::QueuedConnection);
    }
  }
  return QObject::eventFilter(watched, event);
}
