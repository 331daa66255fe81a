// Helpers of the Extractor tests: a clean preference state per test, probe extractors that
// record what is asked of them, and extended attributes set on test files.
#pragma once

#include <sys/xattr.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "extractionfront/Extractor.h"
#include "bedrock/CPreferences.h"
#include "gleaners/AntiwordExtractor.h"
#include "gleaners/AttributedStringExtractor.h"
#include "gleaners/CorvaneExtractor.h"
#include "gleaners/FileTypeExtractor.h"
#include "gleaners/GumboExtractor.h"
#include "gleaners/ICalExtractor.h"
#include "gleaners/MDImporterExtractor.h"
#include "gleaners/MailCore2Extractor.h"
#include "gleaners/PDFExtractor.h"
#include "gleaners/ThunderbirdExtractor.h"

namespace extractortest {

// Every key of the domains the Extractor reads or writes is removed.
inline void ClearPreferences() {
  for (const char* domain : {CPreferences::kSharedDomain, "com.hvnsoft.Quorval", "com.hvnsoft.QuorvalPro"}) {
    CPreferences preferences(domain);
    for (const std::string& key : preferences.Keys()) preferences.Remove(key);
  }
  // Bound by reference, so the removals act on the object Application() hands out and not on a
  // copy.
  CPreferences& application = CPreferences::Application();
  for (const std::string& key : application.Keys()) application.Remove(key);
}

inline CPreferences Shared() { return CPreferences(CPreferences::kSharedDomain); }

// What the probes were asked, in order: "<name>.Abort", "<name>.Delete", "<name>.Can", …
struct ProbeRecord {
  // Holds the order of the calls, while count answers how often one happened; Note keeps the two
  // in step under the same "name.what" text.
  std::vector<std::string> calls;
  std::map<std::string, int> count;
  std::vector<std::string> languageSupport;
  std::vector<std::string> crawlerPaths;
  // Only one name can accept at a time. While this is empty, every probe with a non-empty name
  // declines.
  std::string acceptName;                  // the probe that answers CanExtract with true
  QVItemType acceptItemType = kQVItemTypePlainText;
  void Note(const std::string& name, const char* what) {
    calls.push_back(name + "." + what);
    ++count[name + "." + what];
  }
};

// Derives from the real extractor class, so the probe keeps that class's name and type, and
// whatever is not overridden still runs the real code. The record is not owned and must outlive
// the probe, because even the destructor writes to it.
template <class Base>
class Probe : public Base {
public:
  explicit Probe(ProbeRecord* record) : mRecord(record) {}
  // The name is still readable here, since the base part is destroyed only after this body has
  // run.
  ~Probe() override { mRecord->Note(this->GetName(), "Delete"); }
  void AbortHandler() override { mRecord->Note(this->GetName(), "Abort"); }
  bool CanExtract(FileSpecCachedInfo&, const BasicExtractor::MetaType&, QVItemType& itemType,
                  CFile*) override {
    // Noted before the decision, so a declined question is recorded too and the calls show the
    // order in which extractors were asked. A refusal leaves itemType as it was.
    mRecord->Note(this->GetName(), "Can");
    if (mRecord->acceptName != this->GetName()) return false;
    itemType = mRecord->acceptItemType;
    return true;
  }

protected:
  ProbeRecord* mRecord;
};

// Keeps the folder's full path instead of running the PDF extractor's own language setup, one
// entry per call, so repeated calls show up.
class ProbePDF : public Probe<PDFExtractor> {
public:
  using Probe::Probe;
  void SetLanguageSupport(const CFileSpec& folder) override {
    mRecord->languageSupport.push_back(folder.GetFullPath());
  }
};

class ProbeImporter : public Probe<MDImporterExtractor> {
public:
  using Probe::Probe;
  void SetCrawlerPath(const std::string& path) override { mRecord->crawlerPaths.push_back(path); }
  void GetImporterFileTypes(std::vector<ImporterFileTypes>& out) override {
    // Replaces whatever the caller's list held with one fixed importer of two types, the second
    // with an empty first part, so results do not depend on the machine.
    out = {{"Image metadata", {{"jpg", "public.jpeg"}, {"", "public.camera-raw-image"}}}};
  }
};

// The returned function keeps the bare pointer, so the record must outlive the factory as well as
// the probes it makes. Each call allocates a new probe that the caller has to delete.
inline Extractor::Factory ProbeFactory(ProbeRecord* record) {
  return [record](Extractor::Kind kind) -> BasicExtractor* {
    switch (kind) {
      case Extractor::Kind::kICal: return new Probe<ICalExtractor>(record);
      case Extractor::Kind::kCorvane: return new Probe<CorvaneExtractor>(record);
      case Extractor::Kind::kThunderbird: return new Probe<ThunderbirdExtractor>(record);
      case Extractor::Kind::kAntiword: return new Probe<AntiwordExtractor>(record);
      case Extractor::Kind::kPDF: return new ProbePDF(record);
      case Extractor::Kind::kGumbo: return new Probe<GumboExtractor>(record);
      case Extractor::Kind::kMailCore2: return new Probe<MailCore2Extractor>(record);
      case Extractor::Kind::kFileType: return new Probe<FileTypeExtractor>(record);
      case Extractor::Kind::kMDImporter: return new ProbeImporter(record);
      case Extractor::Kind::kAttributedString: return new Probe<AttributedStringExtractor>(record);
    }
    // Reached only by a value outside the listed kinds. With no default case, compilers can warn
    // when a new kind is not handled above.
    return nullptr;
  };
}

// The names at each position of the list.
inline std::vector<std::string> PositionNames(const Extractor& extractor) {
  std::vector<std::string> names;
  // An extractor that stands at two positions gives its name twice, so the result shows the order
  // and the repeats of the list.
  for (BasicExtractor* e : extractor.mExtractors) names.push_back(e->GetName());
  return names;
}

// Sets an extended attribute; false when the file system does not take "user." attributes.
inline bool SetAttribute(const std::string& path, const std::string& name, const std::string& value) {
  // Flags of 0 create the attribute or replace an existing one. The size is passed explicitly, so
  // NUL bytes inside the value are stored and no terminator is added. The name is used as given
  // and must carry its "user." prefix; any other failure, such as a missing file, also gives
  // false.
  return setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

}  // namespace extractortest
