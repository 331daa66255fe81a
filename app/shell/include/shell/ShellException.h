// ShellException: an engine error (HierarchicalException) as the application reports it:
// named "HierarchicalException", its reason the caught levels, one line each.
#pragma once

#include <QString>
#include <stdexcept>
#include <string>

class HierarchicalException;

class ShellException : public std::runtime_error {
public:
  ShellException(QString name, QString reason);
  const QString& name() const { return mName; }
  const QString& reason() const { return mReason; }

  // "### HIERARCHICAL EXCEPTION CAUGHT in %@ ###\n" then one line
  // "    class=%s, what=%d, when=%d, err=%d, name=%s\n" per level.
  static QString hierarchicalReason(const HierarchicalException& e, const QString& place);
  // The exception the shell raises for an engine error (place: where it was caught).
  static ShellException fromHierarchical(const HierarchicalException& e,
                                         const QString& place = "[SearchCenterController launchIndexer:]");

private:
  QString mName;
  QString mReason;
};
