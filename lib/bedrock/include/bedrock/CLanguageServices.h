// CLanguageServices: identification of the language of a text (n-gram language models of
// libexttextcat).
//
// One object per process (GetLanguageServices; never deleted). Safe for concurrent access:
// set-up and identification are serialised by one lock. Language names are the models'
// short names ("en", "de", "pt-BR", …); an empty name means "not identified".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bedrock/CMutex.h"

class CLanguageServices {
public:
  static CLanguageServices* GetLanguageServices();

  // Prepares the services; `version` (may be null) receives the models library's version.
  // Returns false when no language models can be found. Throws nothing.
  bool Start(std::string* version = nullptr);

  // (Re)builds the identifier from the language models in `mapsFolder` (a UTF-8 path; empty:
  // the system's models). A folder with "fpdb.conf" uses that list; otherwise every "*.lm"
  // file in it is a language named after the file. With `languages` (may be null) only the
  // models whose name or language part (before the first "-") equals one of the names
  // take part (ASCII case ignored; empty names skipped; English names such as "german"
  // stand for their codes). Returns false, and keeps the
  // previous set-up, when no model could be loaded. Throws nothing.
  bool SetupLanguageIdentification(const std::string& mapsFolder,
                                   const std::vector<std::string>* languages);

  // The language of `count` UTF-16 code units of `text` into `language` (empty when it
  // cannot be told, or the text is too short); `candidates` (may be null) receives the number
  // of languages that scored close to the best. Returns whether a language was named.
  bool IdentifyLanguage(const char16_t* text, size_t count, std::string& language,
                        int* candidates = nullptr);
  bool IdentifyLanguage(const std::u16string& text, std::string& language,
                        int* candidates = nullptr) {
    return IdentifyLanguage(text.data(), text.size(), language, candidates);
  }

private:
  CLanguageServices() = default;
  ~CLanguageServices();
  bool EnsureSetUpLocked();

  CMutex mMutex;
  void* mHandle = nullptr;  // textcat handle; guarded by mMutex
  bool mTriedDefault = false;
};
