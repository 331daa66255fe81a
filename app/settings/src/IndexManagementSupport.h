// What the index management window's controller and its actions share: reading a source's
// infos that may have gone away meanwhile, a package path's parts, and the note of an
// engine call refused.
#pragma once

#include <QFileInfo>
#include <QString>
#include <QtGlobal>
#include <cstring>

#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "toolbelt/HierarchicalException.h"

// A source's infos, or false when the source went away (the engine then throws).
inline bool ReadSourceInfos(QVSourceRef source, QVSourceInfos* infos) {
  if (!source) return false;
  try {
    QVGetSourceInfos(source, infos);
    return true;
  } catch (const HierarchicalException&) {
    return false;
  }
}

// The engine refused a call on a handle that went away meanwhile: the next source event
// brings the outline up to date.
inline void ReportIndexManagementEngineError(const char* place) {
  qWarning("index management: engine call failed in %s", place);
}

// Splits "<folder>/<name><extension>" into its folder and its name without the extension.
inline void SplitPackagePath(const QString& path, const char* extension, QString* folder, QString* name) {
  const QFileInfo info(path);
  *folder = info.path();
  *name = info.fileName();
  if (name->endsWith(extension, Qt::CaseInsensitive)) name->chop(int(strlen(extension)));
}
