/*
 * Guesses the language of a text with libexttextcat. Loading a set of models means building a
 * configuration text, from the folder's fpdb.conf or else from its *.lm files, and handing it to
 * the library through a short-lived temporary file. The resulting handle is shared state guarded
 * by mMutex. It comes either from an explicit SetupLanguageIdentification or, on first use, from
 * the system folders, which are tried only once. Identification converts UTF-16 to UTF-8 and
 * reduces the library's answer to a short code such as "en".
 */
#include "bedrock/CLanguageServices.h"

#include <fcntl.h>
#include <libexttextcat/textcat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "bedrock/CUTFConverter.h"
#include "bedrock/StMutexLocker.h"

namespace {

// Where Debian keeps the models of libexttextcat.
const char* const sSystemModels[] = {"/usr/share/libexttextcat/", nullptr};

// LoadModels joins folder and file name by plain concatenation, so a caller's folder needs its
// closing slash; an empty one stays empty rather than becoming the root.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// "en--utf8" → "en", "zh-CN-utf8" → "zh-CN".
std::string ShortName(std::string name) {
  const std::string suffix = "-utf8";
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name;
}

// English names of languages, as users write them, and their model codes.
const std::pair<const char*, const char*> sLanguageNames[] = {
    {"english", "en"},   {"french", "fr"},    {"german", "de"},     {"spanish", "es"},
    {"italian", "it"},   {"portuguese", "pt"}, {"dutch", "nl"},     {"swedish", "sv"},
    {"danish", "da"},    {"norwegian", "nb"}, {"finnish", "fi"},    {"icelandic", "is"},
    {"russian", "ru"},   {"polish", "pl"},    {"czech", "cs"},      {"slovak", "sk"},
    {"hungarian", "hu"}, {"romanian", "ro"},  {"greek", "el"},      {"turkish", "tr"},
    {"arabic", "ar"},    {"hebrew", "he"},    {"japanese", "ja"},   {"chinese", "zh"},
    {"korean", "ko"},    {"catalan", "ca"},   {"croatian", "hr"},   {"ukrainian", "uk"},
};

std::string CodeOfName(const std::string& lowerName) {
  for (const auto& [name, code] : sLanguageNames)
    if (lowerName == name) return code;
  // Text that is not in the table is taken to be a code already, so "de" and "zh-cn" pass through
  // unchanged.
  return lowerName;
}

// A null list accepts every model, while an empty list accepts none. Take the model "zh-CN-utf8":
// shortName is "zh-cn" and language is "zh", so "Chinese", "zh" and "zh-CN" all select it, but
// "zh-TW" does not.
bool Wanted(const std::string& name, const std::vector<std::string>* languages) {
  if (!languages) return true;
  std::string shortName = AsciiLower(ShortName(name));
  std::string language = shortName.substr(0, shortName.find('-'));
  for (const std::string& wanted : *languages) {
    if (wanted.empty()) continue;
    std::string w = CodeOfName(AsciiLower(wanted));
    if (w == shortName || w == language) return true;
  }
  return false;
}

// The configuration text ("<model file> <name>" lines) for `folder`, restricted to `languages`.
std::string ConfigurationFor(const std::string& folder, const std::vector<std::string>* languages) {
  // An fpdb.conf that opens is the sole source, even if no line of it is wanted; the folder is
  // scanned only without one. An empty result means there is nothing to load.
  std::ostringstream out;
  std::ifstream conf(folder + "fpdb.conf");
  if (conf) {
    std::string line;
    while (std::getline(conf, line)) {
      std::istringstream fields(line);
      std::string file, name;
      // Blank lines, lines with a single field and comment lines are skipped.
      if (!(fields >> file >> name) || file[0] == '#') continue;
      if (Wanted(name, languages)) out << file << ' ' << name << '\n';
    }
    return out.str();
  }
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string file = entry->d_name;
      // The size test drops a file called just ".lm", which would leave an empty name.
      if (file.size() <= 3 || file.compare(file.size() - 3, 3, ".lm") != 0) continue;
      // "en.lm" becomes "en--utf8", the form that ShortName later cuts back to "en".
      std::string name = file.substr(0, file.size() - 3) + "--utf8";
      if (Wanted(name, languages)) out << file << ' ' << name << '\n';
    }
    closedir(dir);
  }
  return out.str();
}

// Returns a handle that the caller must release with textcat_Done, or null if nothing matched or a
// step failed.
void* LoadModels(const std::string& folder, const std::vector<std::string>* languages) {
  std::string configuration = ConfigurationFor(folder, languages);
  if (configuration.empty()) return nullptr;
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvlangXXXXXX";
  // mkostemp replaces the six X's inside path itself, so path then holds the real file name for
  // the steps below.
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  bool written = write(fd, configuration.data(), configuration.size()) == ssize_t(configuration.size());
  close(fd);
  void* handle = written ? special_textcat_Init(path.c_str(), folder.c_str()) : nullptr;
  // The library has read the configuration by the time it returns, so the file can go whether or
  // not loading worked.
  unlink(path.c_str());
  if (handle) textcat_SetProperty(handle, TCPROP_UTF8AWARE, TC_TRUE);
  return handle;
}

}  // namespace

CLanguageServices* CLanguageServices::GetLanguageServices() {
  // Built on first use, with thread-safe initialisation by the language, and not destroyed at
  // exit.
  static CLanguageServices* sServices = new CLanguageServices();
  return sServices;
}

CLanguageServices::~CLanguageServices() {
  if (mHandle) textcat_Done(mHandle);
}

bool CLanguageServices::Start(std::string* version) {
  if (version) *version = textcat_Version();
  StMutexLocker lock(mMutex);
  return EnsureSetUpLocked();
}

// The caller holds mMutex. A failed attempt is remembered, so that later calls return false at
// once instead of searching the disk again.
bool CLanguageServices::EnsureSetUpLocked() {
  if (mHandle) return true;
  if (mTriedDefault) return false;
  mTriedDefault = true;
  for (const char* const* folder = sSystemModels; *folder; ++folder)
    if ((mHandle = LoadModels(*folder, nullptr))) return true;
  return false;
}

bool CLanguageServices::SetupLanguageIdentification(const std::string& mapsFolder,
                                                    const std::vector<std::string>* languages) {
  // Loading happens before the lock is taken, so identification in other threads goes on
  // meanwhile, and a failure leaves the current models in place.
  void* handle = nullptr;
  if (!mapsFolder.empty()) {
    handle = LoadModels(WithSlash(mapsFolder), languages);
  } else {
    for (const char* const* folder = sSystemModels; *folder && !handle; ++folder)
      handle = LoadModels(*folder, languages);
  }
  if (!handle) return false;
  StMutexLocker lock(mMutex);
  if (mHandle) textcat_Done(mHandle);
  mHandle = handle;
  mTriedDefault = true;
  return true;
}

bool CLanguageServices::IdentifyLanguage(const char16_t* text, size_t count, std::string& language,
                                         int* candidates) {
  language.clear();
  if (candidates) *candidates = 0;
  if (!text || count == 0) return false;
  std::string utf8;
  CUTFConverter::ConvertUTF16toUTF8(text, count, utf8, 1);
  // Held through the classification, because a concurrent setup may free the handle.
  StMutexLocker lock(mMutex);
  if (!EnsureSetUpLocked()) return false;
  const char* result = textcat_Classify(mHandle, utf8.data(), utf8.size());
  if (!result || result[0] != '[') return false;  // "UNKNOWN" or "SHORT"
  std::string all = result;
  size_t end = all.find(']');
  if (end == std::string::npos) return false;
  // For "[en--utf8][de--utf8]" end is 9, the piece is "en--utf8" and the language "en"; counting
  // the brackets gives 2 candidates.
  language = ShortName(all.substr(1, end - 1));
  if (candidates) {
    int n = 0;
    for (char c : all) n += c == '[';
    *candidates = n;
  }
  return !language.empty();
}
