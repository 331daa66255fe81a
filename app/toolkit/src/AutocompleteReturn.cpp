#include "toolkit/AutocompleteReturn.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

AutocompleteReturn::AutocompleteReturn(QObject* parent, QCompleter* completer)
    : QObject(parent), mCompleter(completer) {
  // Installed after the completer's own filter, so it sees the popup's keys first.
  if (completer->popup()) completer->popup()->installEventFilter(this);
}

AutocompleteReturn* AutocompleteReturn::install(QLineEdit* field, QCompleter* completer) {
  if (!field || !completer) return nullptr;
  field->setCompleter(completer);
  return new AutocompleteReturn(field, completer);
}

AutocompleteReturn* AutocompleteReturn::watch(QCompleter* completer) {
  if (!completer) return nullptr;
  return new AutocompleteReturn(completer, completer);
}

bool AutocompleteReturn::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !mCompleter) return QObject::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  QAbstractItemView* popup = mCompleter->popup();
  QPointer<QLineEdit> field = qobject_cast<QLineEdit*>(mCompleter->widget());
  if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !popup->isVisible() || !field)
    return QObject::eventFilter(watched, event);
  const QModelIndex chosen = popup->currentIndex();
  if (chosen.isValid()) {
    // The completer would hand Return to the field before putting the completion in: the
    // field would act on the unfinished word. Complete first, then trigger the field.
    const QString completion = chosen.data(mCompleter->completionRole()).toString();
    popup->hide();
    Q_EMIT mCompleter->activated(completion);
    if (field) Q_EMIT field->returnPressed();
    return true;
  }
  // Nothing chosen: the completer hands Return to the field, which acts on its own unless
  // the completer is its own (it then ignores Return while the popup shows).
  auto seen = std::make_shared<bool>(false);
  const QMetaObject::Connection noting =
      connect(field, &QLineEdit::returnPressed, this, [seen] { *seen = true; });
  QMetaObject::invokeMethod(this, [field, seen, noting] {
    QObject::disconnect(noting);
    if (field && !*seen) Q_EMIT field->returnPressed();
  }, Qt::QueuedConnection);
  return QObject::eventFilter(watched, event);
}
