// CommandRouter: where a menu command of a search tab goes. A command is a selector name
// ("toggleIndexStatus", "customizeColumns"…), carried out by the first object that has an
// invokable method of that name (with no argument, or with the item's int tag): the tab's own
// commands (SearchTabCommands), the tab itself, or — while the preview shows — the preview
// controller for its own commands and otherwise a widget of the preview, found by walking the
// parent widgets up from the view that shows the document (the responder chain of the
// desktop this was designed for). Menu items are QActions named after their selector, their
// tag in data(); the router validates them (MenuValidation) and triggers them. Two guards
// keep a target that asks the tab again from redirecting anew. Owned by its tab; main
// thread only.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariant>

class QAction;
class SearchTab;
class SearchTabCommands;

class CommandRouter : public QObject {
  Q_OBJECT
public:
  explicit CommandRouter(SearchTab* tab);

  // The object that carries out `selector`: the tab (as its commands object or itself), the
  // preview controller or a widget inside the preview. Never null.
  QObject* targetForSelector(const QByteArray& selector) const;
  // Whether someone carries out `selector` (the target's answer; the tab's own while a
  // perform redirection runs).
  bool respondsToSelector(const QByteArray& selector) const;
  // Carries out `selector` on its target, with `argument` when it is an int and the target
  // takes one; false when no target has the method.
  bool performSelector(const QByteArray& selector, const QVariant& argument = QVariant());

  // Enables, titles, checks or hides a menu item for the tab's state now (its objectName is
  // the selector); an item whose command no one carries out is disabled.
  bool validateMenuItem(QAction* item) const;
  // Carries out a menu item's command with its tag.
  void triggerMenuItem(QAction* item);

  SearchTabCommands* commands() const { return mCommands; }

  // Whether `object` has an invokable method `selector()` or `selector(int)`.
  static bool objectAnswers(const QObject* object, const QByteArray& selector);

private:
  // The tab's own answer: its commands object or the tab, else null.
  QObject* tabTarget(const QByteArray& selector) const;

  SearchTab* mTab;
  SearchTabCommands* mCommands;
  mutable bool mPerformingTargetForSelectorRedirection = false;
  bool mPerformingPerformSelectorRedirection = false;
};
