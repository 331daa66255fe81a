// Crawler: the path-regex preferences, read and compiled before each request, and matched
// against full paths during the walk.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "Crawler.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CPreferences.h"
#include "bedrock/CUTFConverter.h"

namespace {
// PCRE2 is told to skip its own UTF check (for speed), so nothing ill-formed may reach it.
bool IsValidUTF16(const std::u16string& text) {
  // A high surrogate must be followed by a low one, and the pair is stepped over together. D83D
  // DE00 passes; D83D at the end of the text, or DE00 on its own, fails. An empty text is valid.
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

void AppendText(const std::string& utf8, std::vector<std::u16string>& texts) {
  std::u16string text;
  CUTFConverter::ConvertUTF8toUTF16(utf8, text, 1);
  texts.push_back(std::move(text));
}
}  // namespace

// Takes a single string or an array, whose elements other than strings are skipped. Texts are
// appended, so calls with different keys can fill one list.
void Crawler::ReadRegexesPref(const std::string& key, std::vector<std::u16string>& texts) {
  try {
    CPreferences shared(CPreferences::kSharedDomain);
    shared.Synchronize();  // an edit made since the last request must be seen
    std::optional<CPropertyList> value = shared.Copy(key);
    if (!value) return;
    if (const std::string* text = value->AsString()) {
      AppendText(*text, texts);
    } else if (const CPropertyList::Array* array = value->AsArray()) {
      for (const CPropertyList& element : *array)
        if (const std::string* text = element.AsString()) AppendText(*text, texts);
    }
  } catch (...) {
    // An unreadable preference counts as absent.
  }
}

// Clearing the vector after freeing makes a second call harmless and leaves no dangling pointers
// for the matcher.
void Crawler::ReleaseRegexes(std::vector<pcre2_real_code_16*>& codes) {
  for (pcre2_code_16* code : codes) pcre2_code_free_16(code);
  codes.clear();
}

// All or nothing: afterwards codes holds one entry for each text, or is empty. With three texts of
// which one is bad, the two good codes are released and MatchesPathRegexes treats all three as
// wildcard patterns. Expects codes to be empty on entry, as the count is compared with texts.
void Crawler::CompileRegexes(const std::vector<std::u16string>& texts,
                             std::vector<pcre2_real_code_16*>& codes, CLogFile* log) {
  pcre2_compile_context_16* context = pcre2_compile_context_create_16(nullptr);
  if (!context) return;
  pcre2_set_bsr_16(context, PCRE2_BSR_UNICODE);
  // Any Unicode line ending counts as a newline, so a dot does not match the carriage return in a
  // file name such as "Icon" followed by one.
  pcre2_set_newline_16(context, PCRE2_NEWLINE_ANY);
  for (const std::u16string& text : texts) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_16* code = nullptr;
    // An ill-formed text is never compiled and leaves error at 0, which the log line below reports
    // as not valid UTF-16.
    if (IsValidUTF16(text))
      code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(text.data()), text.size(),
                              PCRE2_UTF | PCRE2_NO_UTF_CHECK, &error, &offset, context);
    if (!code) {
      if (log) {
        char16_t message[256] = {};
        if (error) pcre2_get_error_message_16(error, reinterpret_cast<PCRE2_UCHAR16*>(message), 256);
        log->TimedLog("Crawler: the path regex \"%s\" does not compile (%s); its list is used as "
                      "wildcard patterns\n",
                      CUTFConverter::ToUTF8(text).c_str(),
                      error ? CUTFConverter::ToUTF8(message).c_str() : "not valid UTF-16");
      }
      // Goes on to the remaining texts although the list is already lost, so that each bad regex
      // gets its log line.
      continue;
    }
    pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);  // without JIT code the interpreter runs
    codes.push_back(code);
  }
  if (codes.size() != texts.size()) ReleaseRegexes(codes);
  pcre2_compile_context_free_16(context);
}

// Uses the compiled codes if there are any, otherwise the texts as wildcards; one hit is enough,
// and an empty list matches nothing. The regexes are not anchored here, so "tmp" is found anywhere
// in the path.
bool Crawler::MatchesPathRegexes(const std::u16string& path,
                                 const std::vector<std::u16string>& texts,
                                 const std::vector<pcre2_real_code_16*>& codes) {
  if (!codes.empty()) {
    // The match calls skip PCRE2's own check, so an ill-formed path must stop here; it counts as
    // no match.
    if (!IsValidUTF16(path)) return false;
    // One pair of offsets is enough, as only the return code is used.
    pcre2_match_data_16* match = pcre2_match_data_create_16(1, nullptr);
    if (!match) return false;
    bool found = false;
    for (pcre2_code_16* code : codes) {
      size_t jitSize = 0;
      // pcre2_jit_match_16 fails on a code without JIT code, so the size decides which function is
      // called.
      bool jit = pcre2_pattern_info_16(code, PCRE2_INFO_JITSIZE, &jitSize) == 0 && jitSize != 0;
      auto subject = reinterpret_cast<PCRE2_SPTR16>(path.data());
      int rc = jit ? pcre2_jit_match_16(code, subject, path.size(), 0, PCRE2_NO_UTF_CHECK, match,
                                        nullptr)
                   : pcre2_match_16(code, subject, path.size(), 0, PCRE2_NO_UTF_CHECK, match,
                                    nullptr);
      // Zero is a match too: it means that the regex has more groups than the single pair can
      // hold. No match and errors are negative.
      if (rc >= 0) {
        found = true;
        break;
      }
    }
    pcre2_match_data_free_16(match);
    return found;
  }
  for (const std::u16string& text : texts)
    if (MatchFilename(path, text)) return true;
  return false;
}

// Rebuilds both lists from the preferences. The general key and the per-index key are merged
// before compiling, so one bad regex under either turns the whole merged list into wildcards; the
// other list is not affected. With the suffix "abc" the second key is "SkipPathRegex abc".
void Crawler::PreparePathRegexes() {
  ReleaseRegexes(mSkipPathRegexCodes);
  ReleaseRegexes(mOnlyIndexContentsPathRegexCodes);
  mSkipPathRegexes.clear();
  mOnlyIndexContentsPathRegexes.clear();
  // The space belongs to the per-index key, also with an empty suffix.
  ReadRegexesPref("SkipPathRegex", mSkipPathRegexes);
  ReadRegexesPref("SkipPathRegex " + mPrefsKeySuffix, mSkipPathRegexes);
  ReadRegexesPref("OnlyIndexContentsPathRegex", mOnlyIndexContentsPathRegexes);
  ReadRegexesPref("OnlyIndexContentsPathRegex " + mPrefsKeySuffix, mOnlyIndexContentsPathRegexes);
  CompileRegexes(mSkipPathRegexes, mSkipPathRegexCodes, GetLog());
  CompileRegexes(mOnlyIndexContentsPathRegexes, mOnlyIndexContentsPathRegexCodes, GetLog());
}
