/*
 * Reads RTF text in one pass, without a layout engine, from a plain file or from the TXT.rtf
 * inside a package folder. ExtractDocument loads the bytes and hands them to RTFReader, which
 * sends each character to the body, title, author or keywords, or drops it, depending on the group
 * it stands in. Results are collected in local strings and merged into the caller's fields only
 * after a complete read.
 */
#include "gleaners/AttributedStringExtractor.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "gleaners/PlainTextDecoder.h"
#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "quorvalopen/TextHelpers.h"

namespace {

// Text in groups nested deeper than this is dropped; their braces are still tracked, so that outer
// groups close correctly.
constexpr size_t kMaxDepth = 1000;

enum class Target { kBody, kSkip, kTitle, kAuthor, kKeywords };

// The state that an opening brace saves and its closing brace restores. A nested group starts with
// a copy of its parent's state, so groups inside a skipped one are skipped too.
struct Group {
  Target target = Target::kBody;
  int unicodeSkip = 1;  // characters after \uN that stand for it in older readers
};

// Groups whose text is not part of the document.
const char* const sSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                                "listtable", "listoverridetable", "revtbl", "rsidtbl",
                                "generator", "themedata", "colorschememapping", "datastore",
                                "latentstyles", "pgdsctbl", "fldinst", "filetbl", "xmlnstbl",
                                "header", "footer", "headerl", "headerr", "footerl", "footerr",
                                "private", "nonshppict", "bkmkstart", "bkmkend", "operator",
                                "comment", "company", "subject", "doccomm", "hlinkbase", nullptr};

// Compares whole words, which is why variants such as "headerl" have entries of their own.
bool IsSkipped(const std::string& word) {
  for (const char* const* name = sSkipped; *name; ++name)
    if (word == *name) return true;
  return false;
}

// Serves one document. It keeps a reference to the RTF bytes, so the string must outlive the
// reader.
class RTFReader {
public:
  // The table must be filled before the first byte is looked up; a document that names no code
  // page stays with this one.
  RTFReader(const std::string& rtf, const std::atomic<bool>* aborted) : mRTF(rtf), mAborted(aborted) {
    SetCodePage(1252);
  }

  // Appends to the four strings. False means a missing RTF signature or an abort, and after an
  // abort the strings may hold partial text.
  bool Read(std::u16string& text, std::u16string& title, std::u16string& author,
            std::u16string& keywords) {
    if (mRTF.compare(0, 5, "{\\rtf") != 0) return false;
    std::vector<Group> stack;
    Group current;
    int pendingSkip = 0;  // characters still to drop after a \uN
    size_t i = 0, n = mRTF.size();
    auto emit = [&](char16_t c) {
      if (pendingSkip > 0) {
        --pendingSkip;
        return;
      }
      switch (current.target) {
        case Target::kBody: text += c; break;
        case Target::kTitle: title += c; break;
        case Target::kAuthor: author += c; break;
        case Target::kKeywords: keywords += c; break;
        case Target::kSkip: break;
      }
    };
    while (i < n) {
      // Looks at the flag only when the index is a multiple of 65,536, which keeps the atomic load
      // out of most rounds.
      if (mAborted && (i & 0xFFFF) == 0 && mAborted->load()) return false;
      char c = mRTF[i];
      if (c == '{') {
        stack.push_back(current);
        if (stack.size() > kMaxDepth) current.target = Target::kSkip;
        ++i;
        pendingSkip = 0;
      } else if (c == '}') {
        if (stack.empty()) break;  // the end of the document
        current = stack.back();
        stack.pop_back();
        ++i;
        pendingSkip = 0;
      } else if (c == '\\') {
        ++i;
        if (i >= n) break;
        char next = mRTF[i];
        if (std::isalpha(static_cast<unsigned char>(next))) {
          size_t start = i;
          while (i < n && std::isalpha(static_cast<unsigned char>(mRTF[i])) && i - start < 32) ++i;
          std::string word = mRTF.substr(start, i - start);
          bool hasNumber = false;
          long number = 0;
          bool negative = i < n && mRTF[i] == '-';
          if (negative) ++i;
          size_t digits = 0;
          while (i < n && std::isdigit(static_cast<unsigned char>(mRTF[i]))) {
            // Sums up at most ten digits, which a 64-bit long holds; further digits are consumed
            // but ignored.
            if (digits++ < 10) number = number * 10 + (mRTF[i] - '0');
            hasNumber = true;
            ++i;
          }
          if (negative) number = -number;
          // One space after a control word is its delimiter and not text; a second space would be
          // text.
          if (i < n && mRTF[i] == ' ') ++i;
          ControlWord(word, hasNumber, number, current, pendingSkip, emit);
        } else {
          ++i;
          switch (next) {
            case '\'': {
              // Without two hex digits only the \' is consumed, and what follows is read as
              // ordinary text. With them, \'93 gives byte 147, which is U+201C in Windows-1252.
              if (i + 2 <= n && std::isxdigit(static_cast<unsigned char>(mRTF[i])) &&
                  std::isxdigit(static_cast<unsigned char>(mRTF[i + 1]))) {
                unsigned byte = unsigned(std::stoul(mRTF.substr(i, 2), nullptr, 16));
                i += 2;
                emit(mCodePage[byte]);
              }
              break;
            }
            // Marks a destination that readers may ignore; the rest of the group is dropped until
            // its closing brace restores the parent's target.
            case '*': current.target = Target::kSkip; break;
            case '~': emit(u'\u00A0'); break;
            case '_': emit(u'-'); break;
            case '-': break;  // optional hyphen
            case '\n': case '\r': emit(u'\n'); break;
            // Covers the escaped backslash and braces, which stand for themselves.
            default: emit(char16_t(static_cast<unsigned char>(next))); break;
          }
        }
      } else if (c == '\r' || c == '\n') {
        // Bare line breaks only wrap the RTF source; paragraphs come from control words.
        ++i;
      } else {
        // The unsigned cast keeps bytes from 0x80 up from becoming negative indexes.
        emit(mCodePage[static_cast<unsigned char>(c)]);
        ++i;
      }
    }
    return true;
  }

private:
  // Changes `current` in place, so a new target or skip count ends with the group. Unknown words
  // do nothing, and the text after them stays in the current target.
  template <class Emit>
  void ControlWord(const std::string& word, bool hasNumber, long number, Group& current,
                   int& pendingSkip, Emit& emit) {
    if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
      emit(u'\n');
    } else if (word == "tab" || word == "cell") {
      emit(u'\t');
    } else if (word == "u" && hasNumber) {
      long code = number < 0 ? number + 65536 : number;
      emit(char16_t(code & 0xFFFF));
      // Set after the emit, which would otherwise drop the character itself.
      pendingSkip = current.unicodeSkip;
    } else if (word == "uc" && hasNumber) {
      current.unicodeSkip = int(std::max(0L, std::min(number, 8L)));
    } else if (word == "ansicpg" && hasNumber) {
      SetCodePage(number);
    } else if (word == "mac") {
      SetCodePage(10000);
    } else if (word == "emdash") {
      emit(u'\u2014');
    } else if (word == "endash") {
      emit(u'\u2013');
    } else if (word == "bullet") {
      emit(u'\u2022');
    } else if (word == "lquote") {
      emit(u'\u2018');
    } else if (word == "rquote") {
      emit(u'\u2019');
    } else if (word == "ldblquote") {
      emit(u'\u201C');
    } else if (word == "rdblquote") {
      emit(u'\u201D');
    } else if (word == "title" || word == "author" || word == "keywords") {
      // Inside the information group, which is otherwise left out.
      current.target = word == "title" ? Target::kTitle : word == "author" ? Target::kAuthor : Target::kKeywords;
    } else if (IsSkipped(word)) {
      current.target = Target::kSkip;
    }
  }

  // Bytes of \'hh escapes and 8-bit text in the document's ANSI code page; bytes a code page
  // does not define, and code pages iconv does not know, read as Windows-1252. Each table is
  // built once per document: a file may switch code pages in every group, millions of times.
  // Past kMaxCodePages different pages, further ones read as Windows-1252.
  void SetCodePage(long codePage) {
    auto known = mCodePages.find(codePage);
    if (known == mCodePages.end()) {
      // The constructor has already stored 1252, so a full map finds it in the second lookup and
      // never grows.
      if (mCodePages.size() >= kMaxCodePages) codePage = 1252;
      known = mCodePages.find(codePage);
      if (known == mCodePages.end()) known = mCodePages.emplace(codePage, BuildCodePage(codePage)).first;
    }
    std::copy(known->second.begin(), known->second.end(), mCodePage);
  }

  // Starts from Windows-1252 and replaces only the upper-half bytes that convert to exactly one
  // UTF-16 unit. Lead bytes of multi-byte code pages are incomplete alone and keep the
  // Windows-1252 value.
  static std::array<char16_t, 256> BuildCodePage(long codePage) {
    std::array<char16_t, 256> table;
    const char16_t* base = CodePage1252();
    std::copy(base, base + 256, table.begin());
    if (codePage == 1252) return table;
    const std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
    // The explicit byte order avoids a byte order mark in the output and fits the assembly below:
    // in CP1251, byte 0xC0 gives 10 04, thus 0x0410.
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == iconv_t(-1)) return table;
    for (unsigned b = 0x80; b < 256; ++b) {
      char in = char(b);
      unsigned char out[8];
      char* inPtr = &in;
      char* outPtr = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state for every byte
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && sizeof out - outLeft == 2)
        table[b] = char16_t(out[0] | (out[1] << 8));
    }
    iconv_close(cd);
    return table;
  }

  // Built on first use and shared by all readers; bytes below 0x80, and those that do not convert,
  // map to their own number.
  static const char16_t* CodePage1252() {
    static const std::vector<char16_t> sTable = [] {
      std::vector<char16_t> table(256);
      for (unsigned k = 0; k < 256; ++k) {
        std::u16string one;
        table[k] = k >= 0x80 && PlainTextDecoder::Convert(std::string(1, char(k)), "CP1252", false, one) &&
                           one.size() == 1
                       ? one[0]
                       : char16_t(k);
      }
      return table;
    }();
    return sTable.data();
  }

  const std::string& mRTF;
  static constexpr size_t kMaxCodePages = 16;
  const std::atomic<bool>* mAborted;
  // Not part of Group, so a code page chosen inside a group stays in force after its closing
  // brace.
  char16_t mCodePage[256];
  std::map<long, std::array<char16_t, 256>> mCodePages;
};

// Strips spaces, tabs and newlines only; a no-break space stays.
std::u16string Trimmed(const std::u16string& text) {
  size_t b = text.find_first_not_of(u" \t\n");
  if (b == std::u16string::npos) return {};
  size_t e = text.find_last_not_of(u" \t\n");
  return text.substr(b, e - b + 1);
}

}  // namespace

AttributedStringExtractor::AttributedStringExtractor() : BasicExtractor("AttributedString") {}

bool AttributedStringExtractor::CanExtract(FileSpecCachedInfo& file, const MetaType& metaType,
                                           QVItemType& itemType, CFile*) {
  static const char* const sRTF[] = {"rtf", nullptr};
  static const char* const sPackage[] = {"rtfd", nullptr};
  // Kept local so that `itemType` is unchanged when the file is refused below.
  QVItemType kind = kQVItemTypeOther;
  bool isRTF = TakesExtension(metaType, sRTF, kQVItemTypeWordProcessing, kind);
  bool isPackage = !isRTF && TakesExtension(metaType, sPackage, kQVItemTypeWordProcessing, kind);
  if (!isRTF && !isPackage) return false;
  try {
    // An .rtf must be a file and an .rtfd a folder; an item whose facts cannot be read is refused
    // instead of throwing.
    if (file.IsFolder() != isPackage) return false;
  } catch (...) {
    return false;
  }
  itemType = kind;
  return true;
}

bool AttributedStringExtractor::ReadRTF(const std::string& rtf, std::u16string& text,
                                        std::u16string& title, std::u16string& author,
                                        std::u16string& keywords, const std::atomic<bool>* aborted) {
  return RTFReader(rtf, aborted).Read(text, title, author, keywords);
}

bool AttributedStringExtractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType&,
                                                std::u16string& content, std::u16string& title,
                                                std::u16string& people, std::u16string& keywords,
                                                std::u16string&, std::u16string&, std::u16string&,
                                                long&, std::u16string&, bool&, std::string&) {
  mAborted = false;
  CFileSpec spec = file.IsFolder() ? CFileSpec(file.GetFileSpec(), "TXT.rtf") : file.GetFileSpec();
  CFile input(spec);
  input.OpenForReading();
  int64_t size = input.GetSize();
  // Too large a file is refused whole, not cut.
  if (size > kMaxBytes) return false;
  std::string rtf(size_t(std::max<int64_t>(0, size)), '\0');
  // Shrinks the buffer to the bytes actually read, or the padding would be parsed as text.
  rtf.resize(input.Read(rtf.data(), rtf.size()));
  input.Close();
  std::u16string text, docTitle, author, words;
  if (!ReadRTF(rtf, text, docTitle, author, words, &mAborted)) return false;
  content += Trimmed(text);
  // A title that is already set wins over the document's own.
  if (title.empty()) title = Trimmed(docTitle);
  author = Trimmed(author);
  if (!author.empty()) AppendWithSeparatorString(author.c_str(), people);
  words = Trimmed(words);
  if (!words.empty()) AppendWithSeparatorString(words.c_str(), keywords);
  return true;
}
