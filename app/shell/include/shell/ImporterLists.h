// ImporterLists: the metadata importer plug-ins a system lists, read from its tools' output:
// the importer tool's list ("mdimport -L") and the launch-services register dump, plus the
// test of an executable's processor types (Mach-O headers). Linux has none of these tools, so
// locateMDImporters() answers an empty list there; the parsers stay for the systems that
// have them and are tested on their output. Pure functions; safe for concurrent access.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "shell/DumpPrefixes.h"

namespace ImporterLists {
// The quoted paths of the importer tool's list: each line stripped of spaces and commas at
// both ends, kept when it is at least three characters and quoted at both ends.
QStringList parseImporterToolList(const QString& output);

// The importers named in a register dump: for each record, the paths "<path>/<library><item>"
// that end in ".mdimporter" and exist (`exists`); one per name, the highest version (the
// earlier one on a tie), in dump order.
QStringList parseRegisterDump(const QString& dump, const DumpPrefixes& prefixes,
                              const std::function<bool(const QString&)>& exists);

// Whether the executable holds code for the processor type (a thin Mach-O of either byte
// order, or a universal file's architecture records); false for anything else.
bool executableMatchesArchitecture(const QString& path, int32_t cpuType);

// The importers installed here: the importer tool's list, else the register dump, each run
// with a time-out. Empty on Linux.
QStringList locateMDImporters();
}  // namespace ImporterLists
