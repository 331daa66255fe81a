/*
 * Carries a name and a reason as an exception, and turns a HierarchicalException into one whose
 * reason is a header with the place, then one line per level.
 */
#include "shell/ShellException.h"

#include "toolbelt/HierarchicalException.h"

// The base class is built before the members, so it copies the reason before mReason takes the
// string over.
ShellException::ShellException(QString name, QString reason)
    : std::runtime_error(reason.toStdString()), mName(std::move(name)), mReason(std::move(reason)) {}

QString ShellException::hierarchicalReason(const HierarchicalException& e, const QString& place) {
  QString reason = QString("### HIERARCHICAL EXCEPTION CAUGHT in %1 ###\n").arg(place);
  for (const auto& level : e.Levels()) {
    reason += QString("    class=%1, what=%2, when=%3, err=%4, name=%5\n")
                  .arg(QString::fromStdString(ClassCodeText(level.classCode)))
                  .arg(level.what)
                  .arg(level.when)
                  .arg(level.err)
                  .arg(QString::fromStdString(level.name));
  }
  return reason;
}

ShellException ShellException::fromHierarchical(const HierarchicalException& e,
                                                 const QString& place) {
  return ShellException("HierarchicalException", hierarchicalReason(e, place));
}
