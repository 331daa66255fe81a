/*
 * Finds importer bundles and tells whether a program file holds code for a given processor. Two
 * parsers turn tool output into paths: one takes a plain quoted list, the other follows a register
 * dump line by line, gathers records and keeps one per bundle name. The architecture check reads
 * Mach-O headers directly, without running anything.
 */
#include "shell/ImporterLists.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <map>
#include <tuple>

#include "shell/ExecuteSubprocess.h"

namespace {
QString StripSpacesAndCommas(const QString& line) {
  qsizetype start = 0, end = line.size();
  auto blank = [](QChar c) { return c == u' ' || c == u','; };
  while (start < end && blank(line[start])) ++start;
  while (end > start && blank(line[end - 1])) --end;
  return line.mid(start, end - start);
}

struct Record {
  QString path, name;
  std::tuple<uint32_t, uint32_t, uint32_t> version;
};
}  // namespace

namespace ImporterLists {

QStringList parseImporterToolList(const QString& output) {
  QStringList paths;
  for (const QString& raw : output.split(u'\n')) {
    const QString line = StripSpacesAndCommas(raw);
    // Only quoted lines with something between the quotes count, so brackets and headings drop
    // out. For example, a line of spaces, "/A/B.mdimporter" in quotes and a comma yields
    // /A/B.mdimporter.
    if (line.size() >= 3 && line.startsWith(u'"') && line.endsWith(u'"')) paths << line.mid(1, line.size() - 2);
  }
  return paths;
}

// path, library and version describe the current entry and are copied into a record when an item
// line is met. They must therefore come before the items in the dump; a later version line does
// not alter records already made.
QStringList parseRegisterDump(const QString& dump, const DumpPrefixes& prefixes,
                              const std::function<bool(const QString&)>& exists) {
  std::vector<Record> records;
  QString path, library;
  std::tuple<uint32_t, uint32_t, uint32_t> version{0, 0, 0};
  bool continuing = false;
  auto addItems = [&](const QString& list) {
    if (path.isEmpty()) return;
    // Splitting at "/, " takes the slash off every item but the last. "X.mdimporter/,
    // Y.mdimporter/" gives "X.mdimporter" and "Y.mdimporter/"; the chop below evens this out.
    for (const QString& item : list.split(QStringLiteral("/, "))) {
      QString candidate = path + "/" + (library.isEmpty() || library == "(null)" ? QString() : library) + item.trimmed();
      if (candidate.endsWith(u'/')) candidate.chop(1);
      if (candidate.endsWith(".mdimporter") && exists(candidate)) {
        records.push_back({candidate, QFileInfo(candidate).fileName(), version});
      }
    }
  };
  for (const QString& line : dump.split(u'\n')) {
    // A line of exactly 80 dashes ends an entry; without the reset, the next one could inherit its
    // library or version.
    if (line == QString(80, u'-')) {
      path.clear();
      library.clear();
      version = {0, 0, 0};
      continuing = false;
    } else if (line.startsWith(prefixes.path)) {
      path = line.mid(prefixes.path.size());
      // New dumps put an address after the path: "/A/B.app (0x1a4)" becomes "/A/B.app". The last
      // match is cut, so the same text earlier in a path survives.
      const qsizetype cut = path.lastIndexOf(" (0x");
      if (prefixes.newStyle && cut >= 0) path.truncate(cut);
      continuing = false;
    } else if (line.startsWith(prefixes.version)) {
      const QStringList parts = line.mid(prefixes.version.size()).split(u'.');
      // Missing or non-numeric parts become 0, so "3.1" is stored as 3, 1, 0.
      version = {parts.value(0).toUInt(), parts.value(1).toUInt(), parts.value(2).toUInt()};
      continuing = false;
    } else if (line.startsWith(prefixes.libraryItems)) {
      addItems(line.mid(prefixes.libraryItems.size()));
      continuing = true;
    } else if (line.startsWith(prefixes.library)) {
      library = line.mid(prefixes.library.size());
      continuing = false;
    } else if (continuing && prefixes.newStyle && (line.startsWith(u' ') || line.startsWith(u'\t'))) {
      addItems(line.trimmed());
    } else {
      continuing = false;
    }
  }
  // One record per name: the highest version, the earlier one on a tie.
  std::map<QString, size_t> best;
  for (size_t i = 0; i < records.size(); ++i) {
    auto [it, inserted] = best.emplace(records[i].name, i);
    // The parts compare as numbers, so 1.10.0 beats 1.2.0.
    if (!inserted && records[i].version > records[it->second].version) it->second = i;
  }
  QStringList paths;
  // Walking the records, not the map, keeps the order of the dump.
  for (size_t i = 0; i < records.size(); ++i)
    if (best[records[i].name] == i) paths << records[i].path;
  return paths;
}

bool executableMatchesArchitecture(const QString& path, int32_t cpuType) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // 28 bytes hold a 32-bit Mach-O header, or a universal header of 8 bytes and its first entry of
  // 20.
  const QByteArray head = file.read(28);
  if (head.size() < 28) return false;
  const uint32_t magic = qFromUnaligned<uint32_t>(head.constData());
  const uint32_t type = qFromUnaligned<uint32_t>(head.constData() + 4);
  if (magic == 0xfeedface || magic == 0xfeedfacf) return int32_t(type) == cpuType;
  // The magic number reads reversed when the file has the other byte order, so the processor type
  // must be swapped too.
  if (magic == 0xcefaedfe || magic == 0xcffaedfe) return int32_t(qbswap(type)) == cpuType;
  if (qFromBigEndian<uint32_t>(head.constData()) != 0xcafebabe) return false;
  const uint32_t count = qFromBigEndian<uint32_t>(head.constData() + 4);
  // Back to the first entry, which the read of 28 bytes has passed; the entries then start at 8,
  // 28, 48 and so on. A table shorter than its count ends in false.
  file.seek(8);
  for (uint32_t i = 0; i < count; ++i) {
    const QByteArray arch = file.read(20);
    if (arch.size() < 20) return false;
    if (int32_t(qFromBigEndian<uint32_t>(arch.constData())) == cpuType) return true;
  }
  return false;
}

QStringList locateMDImporters() {
  SubprocessOptions options;
  options.timeout = 5;
  int32_t status = 0;
  const auto list = ExecuteSubprocess("/usr/bin/mdimport", {"-L"}, options, &status);
  // No importer tool here (the usual case on Linux): no importers.
  return list ? parseImporterToolList(*list) : QStringList();
}

}  // namespace ImporterLists
