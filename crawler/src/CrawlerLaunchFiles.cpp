// Crawler: the launch contract with the indexer: the params file it reads and deletes, and
// the results file (the bound port, two bytes in machine order) it writes.
#include <cstdio>
#include <cstdlib>

#include "Crawler.h"
#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "quorvalopen/TextHelpers.h"
#include "toolbelt/HierarchicalException.h"

namespace {
// Folder of the program (for a bundle: the folder the bundle lies in).
std::string ProgramFolder(const std::string& programPath) {
  size_t slash = programPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return programPath.substr(0, slash);
}
}  // namespace

void Crawler::ReadParams() {
  mPort.store(0);
  try {
    CFileSpec params(mArgs[0]);
    if (!params.Exists()) return;
    FILE* file = fopen(mArgs[0].c_str(), "re");
    if (!file) {
      params.DeleteOrTrashWithoutError();
      return;
    }
    struct Closer {
      FILE* f;
      ~Closer() { if (f) fclose(f); }
    } closer{file};

    const std::string resources = ProgramFolder(mCrawlerPath) + "/../Resources";
    std::string xpdf = resources + "/XpdfLanguageSupport";
    if (!CFileSpec(xpdf).Exists()) {
      CFileSpec shared(CFileSpec(CBasicFileSpec::kSystemAppSupport, "Quorval"), "XpdfLanguageSupport");
      if (shared.Exists()) xpdf = shared.GetFullPath();
    }
    HandExtractorLanguageFolders(xpdf, resources + "/maps utf8");

    std::string line;
    // A missing line reads as an empty text.
    line.clear();
    FReadLine(file, line);
    mPort.store(PortFromParamsLine(line));
    mPrefsKeySuffix.clear();
    FReadLine(file, mPrefsKeySuffix);
    mIndexPath.clear();
    FReadLine(file, mIndexPath);
    line.clear();
    FReadLine(file, line);
    mKeepProcessName = atoi(line.c_str()) != 0;

    fclose(file);
    closer.f = nullptr;
    params.DeleteOrTrashWithoutError();
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    Extractor::LogException("Crawler::ReadParams exception:", GetLog(), e);
  }
}

bool Crawler::WriteResultFile() {
  try {
    CFileSpec temporary;
    CFile::CreateFileWithUniqueName(CBasicFileSpec::kTemporaryItems, "QuorvalCrawlerResultTemp",
                                    temporary);
    const uint16_t port = mPort.load();
    CFile file(temporary);
    file.OpenForWriting();
    file.Write(&port, sizeof port);  // machine byte order, as the starter reads it
    file.Close();
    file.MoveOnto(CFileSpec(mArgs[1]));
    return true;
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    Extractor::LogException("Crawler::WriteResultFile exception:", GetLog(), e);
    return false;
  }
}
