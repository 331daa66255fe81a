// Scripted extractors for tests of single-file extraction: each library class with its
// name, taking and extracting files as a per-name script says, and noting every extraction.
#pragma once

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ExtractorTestSupport.h"

namespace extractortest {

// What one scripted extractor does when it is offered a file.
struct Script {
  bool takes = true;
  bool succeeds = false;
  bool throws = false;
  std::u16string content{};
  std::u16string title{};
  std::string relaunchReason{};  // non-empty: asks for a new process
  int millis = 0;              // time the extraction takes
};

struct Stage {
  std::map<std::string, Script> scripts;  // by extractor name; absent: takes nothing
  std::vector<std::string> extracted;     // names of the ExtractDocument calls, in order
};

template <class Base>
class Scripted : public Base {
public:
  explicit Scripted(Stage* stage) : mStage(stage) {}
  bool CanExtract(FileSpecCachedInfo&, const BasicExtractor::MetaType&, QVItemType&,
                  CFile*) override {
    auto it = mStage->scripts.find(this->GetName());
    return it != mStage->scripts.end() && it->second.takes;
  }
  bool ExtractDocument(FileSpecCachedInfo&, const BasicExtractor::MetaType&,
                       std::u16string& content, std::u16string& title, std::u16string&,
                       std::u16string&, std::u16string&, std::u16string& spotlightAttributes,
                       std::u16string&, long&, std::u16string&, bool& relaunchRequested,
                       std::string& relaunchReason) override {
    mStage->extracted.push_back(this->GetName());
    const Script& s = mStage->scripts.at(this->GetName());
    if (s.millis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.millis));
    if (s.throws) throw std::runtime_error("scripted failure");
    content += s.content;
    title += s.title;
    BasicExtractor::AppendSpotlightAttribute(u"kMDItemKind", u"probe", 5, spotlightAttributes);
    if (!s.relaunchReason.empty()) {
      relaunchRequested = true;
      relaunchReason = s.relaunchReason;
    }
    return s.succeeds;
  }

private:
  Stage* mStage;
};

inline Extractor::Factory ScriptedFactory(Stage* stage) {
  return [stage](Extractor::Kind kind) -> BasicExtractor* {
    switch (kind) {
      case Extractor::Kind::kICal: return new Scripted<ICalExtractor>(stage);
      case Extractor::Kind::kCorvane: return new Scripted<CorvaneExtractor>(stage);
      case Extractor::Kind::kThunderbird: return new Scripted<ThunderbirdExtractor>(stage);
      case Extractor::Kind::kAntiword: return new Scripted<AntiwordExtractor>(stage);
      case Extractor::Kind::kPDF: return new Scripted<PDFExtractor>(stage);
      case Extractor::Kind::kGumbo: return new Scripted<GumboExtractor>(stage);
      case Extractor::Kind::kMailCore2: return new Scripted<MailCore2Extractor>(stage);
      case Extractor::Kind::kFileType: return new Scripted<FileTypeExtractor>(stage);
      case Extractor::Kind::kMDImporter: return new Scripted<MDImporterExtractor>(stage);
      case Extractor::Kind::kAttributedString: return new Scripted<AttributedStringExtractor>(stage);
    }
    return nullptr;
  };
}

}  // namespace extractortest
