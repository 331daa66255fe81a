/*
 * Routes commands, given as method names, to an object with a matching method found through Qt's
 * meta-object system. Lookup tries a visible preview for its own commands, then the tab's command
 * object and the tab, and last the preview's widget chain; the result view shown can claim one
 * command. performSelector and validateMenuItem both start from that lookup, so a menu item is
 * validated against the target that would run it. Two flags keep lookup and performing from
 * re-entering themselves.
 */
#include "search/CommandRouter.h"

#include <QAction>
#include <QMetaMethod>
#include <QWidget>

#include "search/MenuValidation.h"
#include "search/ResultPreview.h"
#include "search/ResultViewStack.h"
#include "search/SearchTab.h"
#include "search/SearchTabCommands.h"
#include "search/SearchTabLayout.h"
#include "search/TabMenuState.h"

namespace {
// Commands of the preview controller itself, reached while the preview shows.
bool IsPreviewControllerCommand(const QByteArray& selector) {
  return selector == "toggleTextOnly" || selector == "exportDocumentWithHighlights";
}

// Commands that the tab always answers itself: what the window asks of the tab while it
// validates or closes, never a preview's.
bool IsTabOnly(const QByteArray& selector) {
  return selector == "validateUserInterfaceItem" || selector == "worksWhenModal" || selector == "windowDidResignKey" ||
         selector == "selectionItems" || selector == "cancelOperation";
}

// Finds only signals, slots and Q_INVOKABLE methods, as "name()" or "name(int)"; a plain member
// function gives -1.
int MethodIndex(const QObject* object, const QByteArray& selector, bool withInt) {
  return object->metaObject()->indexOfMethod(selector + (withInt ? "(int)" : "()"));
}
}  // namespace

CommandRouter::CommandRouter(SearchTab* tab) : QObject(tab), mTab(tab) {
  setObjectName("commandRouter");
  mCommands = new SearchTabCommands(tab, this);
}

bool CommandRouter::objectAnswers(const QObject* object, const QByteArray& selector) {
  return object && !selector.isEmpty() &&
         (MethodIndex(object, selector, false) >= 0 || MethodIndex(object, selector, true) >= 0);
}

QObject* CommandRouter::tabTarget(const QByteArray& selector) const {
  if (objectAnswers(mCommands, selector)) return mCommands;
  if (objectAnswers(mTab, selector)) return mTab;
  return nullptr;
}

QObject* CommandRouter::targetForSelector(const QByteArray& selector) const {
  ResultPreview* preview = mTab->preview();
  const bool previewVisible = preview && mTab->layoutManager()->previewVisible();
  if (IsPreviewControllerCommand(selector) && previewVisible) {
    if (auto* controller = dynamic_cast<QObject*>(preview)) return controller;
  }
  QObject* own = tabTarget(selector);
  if (selector.isEmpty() || own) return own ? own : mTab;
  if (mPerformingTargetForSelectorRedirection || IsTabOnly(selector)) return mTab;
  // A nested lookup made while this one is running ends at the tab, which prevents endless
  // recursion. The flag is cleared only at the end, so the code in between must not return early.
  mPerformingTargetForSelectorRedirection = true;
  QObject* target = mTab;
  // The responder chain of the document's view: the view, then its parents up to the tab.
  if (previewVisible) {
    for (QWidget* responder = preview->targetPreview(); responder && responder != mTab;
         responder = responder->parentWidget()) {
      if (objectAnswers(responder, selector)) {
        target = responder;
        break;
      }
    }
  }
  // Building the thumbnail cache belongs to the result view shown, when it can.
  if (selector == "buildPersistentCache") {
    QObject* view = mTab->layoutManager()->resultStack()->currentResultTable();
    if (objectAnswers(view, selector)) target = view;
  }
  mPerformingTargetForSelectorRedirection = false;
  return target;
}

bool CommandRouter::respondsToSelector(const QByteArray& selector) const {
  // While a command runs, only methods of the command object and the tab count.
  if (mPerformingPerformSelectorRedirection) return tabTarget(selector) != nullptr;
  return objectAnswers(targetForSelector(selector), selector);
}

bool CommandRouter::performSelector(const QByteArray& selector, const QVariant& argument) {
  if (mPerformingPerformSelectorRedirection) return false;
  QObject* target = targetForSelector(selector);
  if (!objectAnswers(target, selector)) return false;
  mPerformingPerformSelectorRedirection = true;
  const QMetaObject* meta = target->metaObject();
  bool done = false;
  const int withInt = MethodIndex(target, selector, true);
  // The int form wins when the argument is valid and converts; otherwise the plain form is tried.
  // A method with only the int form fails without an argument.
  if (withInt >= 0 && argument.canConvert<int>() && argument.isValid()) {
    // A direct connection runs the method before invoke returns, so the flag covers the whole
    // command.
    done = meta->method(withInt).invoke(target, Qt::DirectConnection, Q_ARG(int, argument.toInt()));
  } else if (const int plain = MethodIndex(target, selector, false); plain >= 0) {
    done = meta->method(plain).invoke(target, Qt::DirectConnection);
  }
  mPerformingPerformSelectorRedirection = false;
  return done;
}

bool CommandRouter::validateMenuItem(QAction* item) const {
  if (!item) return false;
  const QByteArray selector = item->objectName().toLatin1();
  bool enabled = false;
  QObject* target = targetForSelector(selector);
  if (!objectAnswers(target, selector)) {
    enabled = false;  // no one carries it out: disabled rather than doing nothing
  } else if (target != mTab && target != mCommands) {
    // A preview's command: its own validation when it has one.
    const int index = target->metaObject()->indexOfMethod("validateMenuItem(QAction*)");
    // Enabled unless the target has a validation of its own, whose result invoke writes into
    // enabled.
    enabled = true;
    if (index >= 0)
      target->metaObject()->method(index).invoke(target, Qt::DirectConnection, Q_RETURN_ARG(bool, enabled),
                                                 Q_ARG(QAction*, item));
  } else {
    // An item on which MenuValidation gives no verdict stays enabled.
    enabled = MenuValidation::validateMenuItem(TabMenuState::of(mTab, mCommands->searchDone()), item).value_or(true);
  }
  item->setEnabled(enabled);
  return enabled;
}

void CommandRouter::triggerMenuItem(QAction* item) {
  if (!item || !validateMenuItem(item)) return;  // a shortcut between two showings of its menu
  // The action's data is the argument, which lets several items share one int method.
  performSelector(item->objectName().toLatin1(), item->data());
}
