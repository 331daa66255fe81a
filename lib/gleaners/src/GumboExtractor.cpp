#include "gleaners/GumboExtractor.h"

#include <gumbo.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "DocumentFields.h"
#include "gleaners/PlainTextDecoder.h"
#include "bedrock/CUTFConverter.h"
#include "gleaners/FileSpecCachedInfo.h"

namespace {

// Markup read of one file: a bound on memory for huge or hostile pages (the end of a longer
// file is not indexed). Its text can reach the content bound of every extractor.
constexpr size_t kMaxMarkupBytes = size_t(32) << 20;
// Markup parsed at once. Gumbo's tree takes about twenty times the size of its input, so a
// longer page is parsed in pieces of about this size, one tree at a time.
constexpr size_t kPieceBytes = size_t(256) << 10;
// UTF-8 text that can still hold DocumentFields::kMaxContentUnits of UTF-16.
constexpr size_t kMaxTextBytes = DocumentFields::kMaxContentUnits * 3;
// First read of a file whose size is not known.
constexpr size_t kReadChunk = size_t(64) << 10;
// Bytes the charset declaration is looked for in, as browsers do.
constexpr size_t kPrescanBytes = 4096;
// Open elements kept at most. Gumbo checks its stack of open elements at every tag, so a
// page of a million unclosed <div> costs it quadratic time; real pages stay far below this.
constexpr size_t kMaxNesting = 400;
// Words (attributes, values, "=") kept of one tag. Gumbo compares every attribute with all
// earlier ones of its tag: a tag of a million attributes costs it hours.
constexpr size_t kMaxAttributeWords = 1024;

// Gumbo allocates and frees millions of small blocks per page (nodes, tokens, growing
// buffers). They come from this arena: small blocks in size classes of 16 bytes, cut from
// large chunks and reused through one free list per class; larger blocks from malloc, linked
// in a list. Destroying the arena frees everything at once, so that the tree is freed without
// gumbo_destroy_output, whose recursion would overflow the stack on deeply nested markup.
struct Block {
  Block* prev;
  Block* next;
};
constexpr size_t kAlign = alignof(std::max_align_t);
// Every block is preceded by its size class (0: a malloc'ed block), in the word right before
// it; a malloc'ed block also by its links.
constexpr size_t kSmallHeader = (sizeof(size_t) + kAlign - 1) / kAlign * kAlign;
constexpr size_t kLargeHeader = (sizeof(Block) + sizeof(size_t) + kAlign - 1) / kAlign * kAlign;
constexpr size_t kClassBytes = 16;
constexpr size_t kClasses = 16;  // blocks up to 256 bytes
constexpr size_t kChunkBytes = size_t(64) << 10;
// Nodes and tokens kept at most (384 MB). Gumbo's tree takes some 30 times its markup, but
// misnested formatting elements are cloned again for every run of text after them: 8 MB of
// such markup made a gigabyte of nodes. The parse ends there and keeps the text so far.
constexpr size_t kMaxTreeChunks = (size_t(384) << 20) / kChunkBytes;

void* OutOfMemory() {
  // Gumbo does not check its allocations: failing here is the only safe way out.
  std::fputs("GumboExtractor: out of memory\n", stderr);
  std::abort();
}

struct Arena {
  Block head{&head, &head};
  std::vector<void*> chunks;
  // Set before the parse: past kMaxTreeChunks the parse is asked to end after its current
  // token (Gumbo reads the option at every token; a page this large has had parse errors).
  GumboOptions* options = nullptr;
  unsigned char* cursor = nullptr;
  unsigned char* limit = nullptr;
  void* freeBlocks[kClasses + 1] = {};

  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena() = default;
  ~Arena() {
    for (Block* b = head.next; b != &head;) {
      Block* next = b->next;
      std::free(b);
      b = next;
    }
    for (void* chunk : chunks) std::free(chunk);
  }

  void* Allocate(size_t size) {
    if (size > kClasses * kClassBytes) return AllocateLarge(size);
    const size_t cls = size == 0 ? 1 : (size + kClassBytes - 1) / kClassBytes;
    if (void* reused = freeBlocks[cls]) {
      freeBlocks[cls] = *static_cast<void**>(reused);
      return reused;
    }
    if (size_t(limit - cursor) < kSmallHeader + cls * kClassBytes) return AllocateInNewChunk(cls);
    return Carve(cls);
  }

  // A block of class `cls` from the current chunk, which has room for it.
  void* Carve(size_t cls) {
    unsigned char* pointer = cursor + kSmallHeader;
    cursor += kSmallHeader + cls * kClassBytes;
    reinterpret_cast<size_t*>(pointer)[-1] = cls;
    return pointer;
  }

  // Out of line, as AllocateLarge: Gumbo calls Allocate millions of times per page, and its
  // common paths then need no registers saved.
  [[gnu::noinline]] void* AllocateInNewChunk(size_t cls) {
    auto* chunk = static_cast<unsigned char*>(std::malloc(kChunkBytes));
    if (!chunk) return OutOfMemory();
    chunks.push_back(chunk);
    if (chunks.size() > kMaxTreeChunks && options) options->stop_on_first_error = true;
    cursor = chunk;
    limit = chunk + kChunkBytes;
    return Carve(cls);
  }

  [[gnu::noinline]] void* AllocateLarge(size_t size) {
    auto* block = static_cast<Block*>(std::malloc(kLargeHeader + size));
    if (!block) return OutOfMemory();
    block->next = head.next;
    block->prev = &head;
    head.next->prev = block;
    head.next = block;
    unsigned char* pointer = reinterpret_cast<unsigned char*>(block) + kLargeHeader;
    reinterpret_cast<size_t*>(pointer)[-1] = 0;
    return pointer;
  }

  void Free(void* pointer) {
    const size_t cls = static_cast<size_t*>(pointer)[-1];
    if (cls != 0) {
      *static_cast<void**>(pointer) = freeBlocks[cls];
      freeBlocks[cls] = pointer;
      return;
    }
    FreeLarge(pointer);
  }

  [[gnu::noinline]] void FreeLarge(void* pointer) {
    auto* block = reinterpret_cast<Block*>(static_cast<unsigned char*>(pointer) - kLargeHeader);
    block->prev->next = block->next;
    block->next->prev = block->prev;
    std::free(block);
  }
};

void* ArenaAllocate(void* userdata, size_t size) { return static_cast<Arena*>(userdata)->Allocate(size); }

void ArenaFree(void* userdata, void* pointer) {
  if (pointer) static_cast<Arena*>(userdata)->Free(pointer);
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// The charset named by a <meta charset=…> or <meta http-equiv … content="…; charset=…">
// among the first bytes; "" when none.
std::string PrescanCharset(const std::string& bytes) {
  const std::string head = Lower(bytes.substr(0, kPrescanBytes));
  size_t at = 0;
  while ((at = head.find("<meta", at)) != std::string::npos) {
    size_t end = head.find('>', at);
    if (end == std::string::npos) end = head.size();
    const std::string tag = head.substr(at, end - at);
    at = end;
    size_t key = tag.find("charset");
    if (key == std::string::npos) continue;
    size_t p = key + 7;
    while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t' || tag[p] == '"' || tag[p] == '\''))
      ++p;
    size_t q = p;
    while (q < tag.size() && tag[q] != '"' && tag[q] != '\'' && tag[q] != ';' && tag[q] != ' ' &&
           tag[q] != '/' && tag[q] != '\t')
      ++q;
    std::string name = tag.substr(p, q - p);
    if (name.empty()) continue;
    // Browsers read these labels as Windows-1252, and pages rely on it.
    if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii")
      name = "windows-1252";
    // A page that reached us as bytes cannot be UTF-16 after an ASCII meta tag.
    if (name == "utf-16" || name == "utf-16le" || name == "utf-16be") name = "utf-8";
    return name;
  }
  return {};
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == ':' || c == '_';
}

// How a tag counts towards the nesting.
enum class TagKind {
  kCounted,
  // Elements that never hold content, or whose end tag pages leave out (the parser closes
  // them itself): they do not count.
  kUncounted,
  // Elements whose content is raw text: no tags inside until their end tag.
  kRawText,
};

// `name` in lower case. Looked up among the names of its length only: this runs for every tag.
TagKind KindOf(std::string_view name) {
  struct Named {
    std::string_view name;
    TagKind kind;
  };
  constexpr TagKind U = TagKind::kUncounted, R = TagKind::kRawText;
  static constexpr Named s1[] = {{"p", U}};
  static constexpr Named s2[] = {{"br", U}, {"hr", U}, {"li", U}, {"dt", U}, {"dd", U}, {"tr", U},
                                 {"td", U}, {"th", U}, {"rp", U}, {"rt", U}, {"rb", U}};
  static constexpr Named s3[] = {{"col", U}, {"img", U}, {"wbr", U}, {"rtc", U}, {"xmp", R}};
  static constexpr Named s4[] = {{"area", U}, {"base", U}, {"link", U}, {"meta", U},
                                 {"html", U}, {"head", U}, {"body", U}};
  static constexpr Named s5[] = {{"embed", U}, {"input", U}, {"param", U}, {"track", U},
                                 {"frame", U}, {"thead", U}, {"tbody", U}, {"tfoot", U},
                                 {"style", R}, {"title", R}};
  static constexpr Named s6[] = {{"source", U}, {"keygen", U}, {"option", U},
                                 {"script", R}, {"iframe", R}};
  static constexpr Named s7[] = {{"bgsound", U}, {"isindex", U}, {"caption", U}, {"noembed", R}};
  static constexpr Named s8[] = {{"basefont", U}, {"optgroup", U}, {"colgroup", U},
                                 {"textarea", R}, {"noframes", R}};
  static constexpr std::pair<const Named*, size_t> sByLength[] = {
      {nullptr, 0},  {s1, std::size(s1)}, {s2, std::size(s2)}, {s3, std::size(s3)},
      {s4, std::size(s4)}, {s5, std::size(s5)}, {s6, std::size(s6)}, {s7, std::size(s7)},
      {s8, std::size(s8)}};
  if (name.size() >= std::size(sByLength)) return TagKind::kCounted;
  const auto [names, count] = sByLength[name.size()];
  for (size_t i = 0; i < count; ++i)
    if (names[i].name == name) return names[i].kind;
  return TagKind::kCounted;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// True when `text` at `at` starts with the lower-case `name` in any case.
bool StartsWithName(const std::string& text, size_t at, std::string_view name) {
  if (text.size() - at < name.size()) return false;
  for (size_t k = 0; k < name.size(); ++k)
    if (LowerAscii(text[at + k]) != name[k]) return false;
  return true;
}

// Builds, in `out`, `in` without the open tags (and as many later end tags) that would nest
// elements deeper than kMaxNesting; their content stays, one level up. One linear pass.
// Pages that need no change (nearly all) are not copied: false, and `out` stays empty.
bool LimitNesting(const std::string& in, std::string& out) {
  // Everything before `flushed` is in `out`; a change first copies what came before it.
  size_t flushed = 0;
  bool changed = false;
  auto replace = [&](size_t from, size_t to, std::string_view with) {
    if (!changed) out.reserve(in.size());
    changed = true;
    out.append(in, flushed, from - flushed);
    out.append(with);
    flushed = to;
  };
  // Names longer than any name of KindOf are not kept whole: they count, whatever they are.
  constexpr size_t kNameBuffer = 16;
  char lowered[kNameBuffer];
  size_t depth = 0, dropped = 0, i = 0;
  const size_t n = in.size();
  while (i < n) {
    const size_t lt = in.find('<', i);
    if (lt == std::string::npos || lt + 1 >= n) break;
    size_t p = lt + 1;
    if (in.compare(lt, 4, "<!--") == 0) {
      size_t end = in.find("-->", lt + 4);
      i = end == std::string::npos ? n : end + 3;
      continue;
    }
    const bool closing = in[p] == '/';
    if (closing) ++p;
    if (!IsNameChar(in[p])) {  // "<!doctype", "<?…", a lone "<": kept as they are
      i = lt + 1;
      continue;
    }
    size_t nameEnd = p;
    while (nameEnd < n && IsNameChar(in[nameEnd])) ++nameEnd;
    const size_t nameLength = nameEnd - p;
    for (size_t k = 0; k < nameLength && k < kNameBuffer; ++k) lowered[k] = LowerAscii(in[p + k]);
    const std::string_view name(lowered, nameLength <= kNameBuffer ? nameLength : 0);
    const TagKind kind = nameLength <= kNameBuffer ? KindOf(name) : TagKind::kCounted;
    // The end of the tag, past quoted attribute values; where its attribute words pass
    // kMaxAttributeWords, the cut.
    size_t q = nameEnd, cut = 0, words = 0;
    char quote = 0;
    bool afterSpace = false;
    for (; q < n; ++q) {
      const char c = in[q];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
      if (afterSpace && !space && c != '>' && c != '/' && ++words > kMaxAttributeWords && !cut)
        cut = q;
      afterSpace = space;
      if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    const size_t tagEnd = q < n ? q + 1 : n;
    const bool selfClosing = tagEnd >= 2 && in[tagEnd - 1] == '>' && in[tagEnd - 2] == '/';
    bool keep = true;
    if (kind != TagKind::kUncounted && !selfClosing) {
      if (closing) {
        if (dropped > 0) {
          --dropped;
          keep = false;
        } else if (depth > 0) {
          --depth;
        }
      } else if (depth >= kMaxNesting) {
        ++dropped;
        keep = false;
      } else if (kind != TagKind::kRawText) {
        ++depth;
      }
    }
    if (keep && cut)
      replace(cut, tagEnd, tagEnd >= 2 && in[tagEnd - 2] == '/' ? "/>" : ">");
    else if (!keep)
      replace(lt, tagEnd, " ");
    i = tagEnd;
    if (keep && !closing && kind == TagKind::kRawText) {
      // The raw text runs up to its end tag ("</name", any case), unchanged.
      size_t end = tagEnd;
      for (;;) {
        end = in.find("</", end);
        if (end == std::string::npos) {
          end = n;
          break;
        }
        const size_t after = end + 2 + name.size();
        if (StartsWithName(in, end + 2, name) && !IsNameChar(after < n ? in[after] : ' ')) break;
        end += 2;
      }
      i = end;
    }
  }
  if (changed) out.append(in, flushed, std::string::npos);
  return changed;
}

bool HasByteOrderMark(const std::string& bytes) {
  return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 || bytes.compare(0, 2, "\xFF\xFE") == 0 ||
         bytes.compare(0, 2, "\xFE\xFF") == 0;
}

// True when Decode would turn `bytes` into UTF-16 that converts back to the same bytes: whole
// (not cut off), valid UTF-8 text, declared as UTF-8 or not declared at all. Most pages are;
// they then skip two conversions of the whole file.
bool UsableAsUTF8(const std::string& bytes, bool truncated) {
  if (truncated || HasByteOrderMark(bytes)) return false;
  const std::string declared = PrescanCharset(bytes);
  if (declared.empty()) {
    if (!PlainTextDecoder::LooksLikeText(bytes)) return false;
  } else if (declared == "utf-8" || declared == "utf8") {
    if (!PlainTextDecoder::LooksLikeText(bytes.substr(0, kPrescanBytes))) return false;
  } else {
    return false;
  }
  return PlainTextDecoder::IsValidUTF8(bytes);
}

bool Decode(const std::string& bytes, bool truncated, std::u16string& out) {
  const bool bom = HasByteOrderMark(bytes);
  if (!bom) {
    const std::string declared = PrescanCharset(bytes);
    if (!declared.empty() && PlainTextDecoder::LooksLikeText(bytes.substr(0, kPrescanBytes)) &&
        PlainTextDecoder::Convert(bytes, declared, truncated, out))
      return true;
  }
  return PlainTextDecoder::Decode(bytes, truncated, {}, out);
}

bool IsSkipped(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_HEAD: case GUMBO_TAG_TITLE:
    case GUMBO_TAG_IFRAME: case GUMBO_TAG_OBJECT:
      return true;
    default:
      return false;
  }
}

// Elements that break the text: their content does not run into its neighbours' words.
bool IsBreaking(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_A: case GUMBO_TAG_ABBR: case GUMBO_TAG_B: case GUMBO_TAG_BDI:
    case GUMBO_TAG_BDO: case GUMBO_TAG_CITE: case GUMBO_TAG_CODE: case GUMBO_TAG_DATA:
    case GUMBO_TAG_DFN: case GUMBO_TAG_EM: case GUMBO_TAG_FONT: case GUMBO_TAG_I:
    case GUMBO_TAG_KBD: case GUMBO_TAG_MARK: case GUMBO_TAG_Q: case GUMBO_TAG_S:
    case GUMBO_TAG_SAMP: case GUMBO_TAG_SMALL: case GUMBO_TAG_SPAN: case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB: case GUMBO_TAG_SUP: case GUMBO_TAG_TIME: case GUMBO_TAG_TT:
    case GUMBO_TAG_U: case GUMBO_TAG_VAR: case GUMBO_TAG_WBR: case GUMBO_TAG_BIG:
    case GUMBO_TAG_STRIKE: case GUMBO_TAG_NOBR: case GUMBO_TAG_BLINK:
      return false;
    default:
      return true;
  }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Appends `text` with every run of white space made one blank (none at the start of `out`,
// nor after a blank or a line break). Runs of other characters go in whole.
void AppendCollapsed(std::string& out, const char* text) {
  const char* p = text;
  for (;;) {
    const char* word = p;
    while (*p && !IsSpace(*p)) ++p;
    out.append(word, size_t(p - word));
    if (!*p) return;
    while (IsSpace(*p)) ++p;
    if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
  }
}

void Break(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (!out.empty() && out.back() != '\n') out += '\n';
}

std::string TextOf(const GumboNode* element) {
  std::string text;
  const GumboVector& children = element->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
        child->type == GUMBO_NODE_CDATA)
      AppendCollapsed(text, child->v.text.text);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  size_t begin = text.find_first_not_of(' ');
  return begin == std::string::npos ? std::string() : text.substr(begin);
}

struct Found {
  std::string text, title, author, keywords, description;
};

void Collect(const GumboNode* root, Found& found) {
  struct Frame {
    const GumboNode* node;
    unsigned next;
  };
  std::vector<Frame> stack{{root, 0}};
  int inHead = 0;  // the head's text (stray text in damaged pages) is not shown
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const GumboNode* node = frame.node;
    const GumboVector* children = node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children
                                                                    : &node->v.element.children;
    if (frame.next == 0 && (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)) {
      const GumboElement& element = node->v.element;
      if (element.tag == GUMBO_TAG_TITLE && found.title.empty() &&
          element.tag_namespace == GUMBO_NAMESPACE_HTML)
        found.title = TextOf(node);
      if (element.tag == GUMBO_TAG_META) {
        const GumboAttribute* name = gumbo_get_attribute(&element.attributes, "name");
        const GumboAttribute* value = gumbo_get_attribute(&element.attributes, "content");
        if (name && value && value->value[0]) {
          std::string* target = nullptr;
          if (strcasecmp(name->value, "author") == 0) target = &found.author;
          else if (strcasecmp(name->value, "keywords") == 0) target = &found.keywords;
          else if (strcasecmp(name->value, "description") == 0) target = &found.description;
          if (target && target->empty()) AppendCollapsed(*target, value->value);
        }
      }
      if (element.tag == GUMBO_TAG_BR) found.text += '\n';
      if (element.tag == GUMBO_TAG_HEAD) ++inHead;
      if (IsSkipped(element.tag) && element.tag != GUMBO_TAG_HEAD) {
        stack.pop_back();
        continue;
      }
      if (IsBreaking(element.tag)) Break(found.text);
    }
    if (frame.next >= children->length) {
      if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_HEAD) --inHead;
      if (node->type == GUMBO_NODE_ELEMENT && IsBreaking(node->v.element.tag)) Break(found.text);
      stack.pop_back();
      continue;
    }
    auto* child = static_cast<const GumboNode*>(children->data[frame.next++]);
    switch (child->type) {
      case GUMBO_NODE_TEXT: case GUMBO_NODE_WHITESPACE: case GUMBO_NODE_CDATA:
        if (inHead == 0) AppendCollapsed(found.text, child->v.text.text);
        break;
      case GUMBO_NODE_ELEMENT: case GUMBO_NODE_TEMPLATE:
        stack.push_back({child, 0});  // `frame` is not used after this
        break;
      default:
        break;
    }
  }
}

std::u16string U16(const std::string& utf8) {
  std::u16string out;
  CUTFConverter::ConvertUTF8toUTF16(utf8, out, 1);
  return out;
}

void AppendValue(std::u16string& out, const std::u16string& value) {
  if (value.empty()) return;
  if (!out.empty()) out += u'\u299A';
  out += value;
}

// Elements whose content is not shown, and whose end tag a page rarely leaves out: no cut
// is made inside them (their content would show in the next piece).
bool HidesContent(GumboTag tag) {
  return tag == GUMBO_TAG_TEMPLATE || tag == GUMBO_TAG_OBJECT || tag == GUMBO_TAG_NOSCRIPT;
}

// Elements whose content is raw text: no tags inside until their end tag.
bool HoldsRawText(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_TITLE:
    case GUMBO_TAG_XMP: case GUMBO_TAG_IFRAME: case GUMBO_TAG_NOEMBED: case GUMBO_TAG_NOFRAMES:
      return true;
    default:
      return false;
  }
}

// Where a long page is cut into pieces parsed one at a time: before the first tag at or past
// `target` that opens or ends an element breaking the text (the text then reads as if the
// page were parsed whole), never inside a comment, a tag, raw text or an element whose
// content is not shown. A page without such tags for another piece's length is cut before a
// tag that follows white space (no word is split), then, a piece further, before any tag.
// Found by a walk from `from`, the start or an earlier cut; npos when the rest is one piece.
// A cut inside a table gives the next piece a table to start in (rows and cells outside one
// are dropped by the parser, and their breaks with them).
struct Cut {
  size_t at = std::string::npos;
  bool inTable = false;
};

Cut NextCut(const std::string& in, const Cut& from, size_t target) {
  const size_t n = in.size();
  const size_t softTarget = target + kPieceBytes, anyTarget = softTarget + kPieceBytes;
  size_t soft = std::string::npos;
  bool softInTable = false;
  int hidden = 0, tables = from.inTable ? 1 : 0;
  auto cut = [&](size_t at) { return Cut{at, tables > 0}; };
  for (size_t i = from.at; i < n;) {
    const size_t lt = in.find('<', i);
    if (lt == std::string::npos || lt + 2 >= n) return {};
    if (in.compare(lt, 4, "<!--") == 0) {
      const size_t end = in.find("-->", lt + 4);
      if (end == std::string::npos) return {};
      i = end + 3;
      continue;
    }
    const bool closing = in[lt + 1] == '/';
    const size_t name = lt + (closing ? 2 : 1);
    if (!IsNameChar(in[name])) {  // "<!doctype", "<?…", a lone "<"
      i = lt + 1;
      continue;
    }
    size_t nameEnd = name;
    while (nameEnd < n && IsNameChar(in[nameEnd])) ++nameEnd;
    const GumboTag tag = gumbo_tagn_enum(in.data() + name, unsigned(nameEnd - name));
    if (lt >= target && hidden == 0) {
      if (tag != GUMBO_TAG_UNKNOWN && IsBreaking(tag) && !IsSkipped(tag)) return cut(lt);
      if (soft == std::string::npos && lt > from.at && IsSpace(in[lt - 1])) {
        soft = lt;
        softInTable = tables > 0;
      }
      if (lt >= softTarget && soft != std::string::npos) return Cut{soft, softInTable};
      if (lt >= anyTarget) return cut(lt);
    }
    size_t q = nameEnd;  // the tag's end, past quoted attribute values
    for (char quote = 0; q < n; ++q) {
      if (quote) {
        if (in[q] == quote) quote = 0;
      } else if (in[q] == '"' || in[q] == '\'') {
        quote = in[q];
      } else if (in[q] == '>') {
        break;
      }
    }
    if (q >= n) return {};
    i = q + 1;
    if (tag == GUMBO_TAG_PLAINTEXT && !closing) return {};
    if (HidesContent(tag) && in[q - 1] != '/') hidden = std::max(0, hidden + (closing ? -1 : 1));
    if (tag == GUMBO_TAG_TABLE) tables = std::max(0, tables + (closing ? -1 : 1));
    if (!closing && HoldsRawText(tag)) {
      const std::string_view tagName(in.data() + name, nameEnd - name);
      const std::string lowered = Lower(std::string(tagName));
      size_t end = i;
      for (;; end += 2) {
        end = in.find("</", end);
        if (end == std::string::npos) return {};
        if (StartsWithName(in, end + 2, lowered)) break;
      }
      i = end;
    }
  }
  return {};
}

// Parses one piece of UTF-8 markup (nesting limited first) and adds what it shows to
// `found`; false when Gumbo gives no tree.
bool ParsePiece(std::string& utf8, Found& found) {
  {
    std::string limited;
    if (LimitNesting(utf8, limited)) utf8.swap(limited);
  }
  Arena arena;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = ArenaAllocate;
  options.deallocator = ArenaFree;
  options.userdata = &arena;
  arena.options = &options;
  options.max_errors = 0;  // the error list of a hostile file grows without end
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  if (!output) return false;
  Collect(output->document, found);
  return true;  // the arena frees the tree
}

// Parses UTF-8 markup, a long page in pieces, and collects what it shows; false when Gumbo
// gives no tree.
bool ParseMarkup(std::string& utf8, Found& found) {
  found.text.reserve(utf8.size() / 2);  // the text of most pages is a third of their markup
  Cut cut = utf8.size() > kPieceBytes ? NextCut(utf8, Cut{0, false}, kPieceBytes) : Cut{};
  if (cut.at == std::string::npos) {
    if (!ParsePiece(utf8, found)) return false;
  } else {
    // Past the content bound the rest of the page is not read.
    Cut from{0, false};
    while (from.at < utf8.size() && found.text.size() < kMaxTextBytes) {
      const size_t end = std::min(cut.at, utf8.size());
      std::string piece = from.inTable ? "<table>" : "";
      piece.append(utf8, from.at, end - from.at);
      if (!ParsePiece(piece, found)) return false;
      Break(found.text);
      from = cut.at == std::string::npos ? Cut{utf8.size(), false} : cut;
      if (cut.at != std::string::npos) cut = NextCut(utf8, cut, cut.at + kPieceBytes);
    }
  }
  while (!found.text.empty() && (found.text.back() == ' ' || found.text.back() == '\n'))
    found.text.pop_back();
  return true;
}

}  // namespace

std::string GumboExtractor::VisibleText(std::string utf8) {
  if (utf8.size() > kMaxMarkupBytes) utf8.resize(kMaxMarkupBytes);
  Found found;
  if (!ParseMarkup(utf8, found)) return std::string();
  return found.text;
}

GumboExtractor::GumboExtractor() : BasicExtractor("Gumbo") {}

bool GumboExtractor::CanExtract(FileSpecCachedInfo&, const MetaType& metaType, QVItemType& itemType,
                                CFile*) {
  static const char* const sHTML[] = {"htm", "html", "xhtml", "shtml", nullptr};
  return TakesExtension(metaType, sHTML, kQVItemTypeHTML, itemType) || metaType.uti == "public.html";
}

bool GumboExtractor::ExtractDocument(FileSpecCachedInfo& file, const MetaType&, std::u16string& content,
                                     std::u16string& title, std::u16string& people,
                                     std::u16string& keywords, std::u16string& otherMetadata,
                                     std::u16string& spotlightAttributes, std::u16string&, long&,
                                     std::u16string&, bool&, std::string&) {
  std::string bytes;
  bool truncated = false;
  {
    FILE* stream = std::fopen(file.GetFullPath8bit().c_str(), "rb");
    if (!stream) return false;
    // The buffer starts at the file's size (one more byte tells a file that grew past the
    // limit) and grows when the file is longer than it said.
    struct stat st {};
    size_t capacity = kReadChunk;
    if (::fstat(::fileno(stream), &st) == 0 && st.st_size > 0)
      capacity = size_t(std::min<off_t>(st.st_size, off_t(kMaxMarkupBytes))) + 1;
    bytes.resize(capacity);
    size_t got = 0;
    for (;;) {
      got += std::fread(bytes.data() + got, 1, bytes.size() - got, stream);
      if (got < bytes.size() || bytes.size() > kMaxMarkupBytes) break;
      bytes.resize(std::min(bytes.size() * 2, kMaxMarkupBytes + 1));
    }
    std::fclose(stream);
    truncated = got > kMaxMarkupBytes;
    bytes.resize(truncated ? kMaxMarkupBytes : got);
  }
  std::string utf8;
  if (UsableAsUTF8(bytes, truncated)) {
    utf8.swap(bytes);
  } else {
    std::u16string decoded;
    if (!Decode(bytes, truncated, decoded)) return false;  // binary data
    std::string().swap(bytes);
    CUTFConverter::ConvertUTF16toUTF8(decoded, utf8, 1);
  }
  Found found;
  if (!ParseMarkup(utf8, found)) return false;
  std::string().swap(utf8);  // the markup goes before its text is converted

  {
    std::u16string text = U16(found.text);
    std::string().swap(found.text);
    if (content.empty() && text.size() <= DocumentFields::kMaxContentUnits)
      content.swap(text);
    else if (content.size() < DocumentFields::kMaxContentUnits)
      DocumentFields::AppendContent(content, text);
  }
  const std::u16string docTitle = U16(found.title);
  const std::u16string author = U16(found.author);
  AppendValue(title, docTitle);
  AppendValue(people, author);
  AppendValue(keywords, U16(found.keywords));
  AppendValue(otherMetadata, U16(found.description));
  if (!docTitle.empty())
    AppendSpotlightAttribute(u"kMDItemTitle", docTitle.data(), docTitle.size(), spotlightAttributes);
  if (!author.empty())
    AppendSpotlightAttribute(u"kMDItemAuthors", author.data(), author.size(), spotlightAttributes);
  return true;
}
