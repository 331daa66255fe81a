/*
 * Finds the content type of a file extension through GIO and turns it into a uniform type
 * identifier. ForExtension answers from a process-wide cache, or asks Lookup and stores the
 * result; IdentifierForKind then works from that Kind alone.
 */
#include "gleaners/SharedMimeTypes.h"

#include <gio/gio.h>

#include <mutex>
#include <unordered_map>

#include "bedrock/CUTFConverter.h"

namespace {

// Text formats with an identifier of their own; their parents are in UniformTypes.
struct Named {
  const char* contentType;
  const char* uti;
};
const Named sNamed[] = {
    {"application/x-yaml", "public.yaml"},
    {"image/svg+xml", "public.svg-image"},
    {"application/javascript", "com.netscape.javascript-source"},
    {"text/css", "public.css"},
    {"text/markdown", "net.daringfireball.markdown"},
    {"text/x-rst", "public.restructured-text"},
    {"application/json", "public.json"},
    {"application/xml", "public.xml"},
    {"text/x-python", "public.python-script"},
    {"application/x-shellscript", "public.shell-script"},
    {"text/x-tex", "org.tug.tex"},
    {"text/x-patch", "public.patch-file"},
    {"application/toml", "public.toml"},
};

SharedMimeTypes::Kind Lookup(const std::u16string& lowerExtension) {
  SharedMimeTypes::Kind kind;
  // The explicit length 2 keeps the NUL in the search set; without it the literal would end there
  // and be empty.
  if (lowerExtension.empty() || lowerExtension.find_first_of(std::u16string(u"\0/", 2)) != std::u16string::npos)
    return kind;
  // GIO guesses from file names, so the extension gets a dummy stem. No data is passed, which
  // leaves the name as the only evidence.
  const std::string name = "x." + CUTFConverter::ToUTF8(lowerExtension);
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
  if (!type) return kind;
  // "application/octet-stream" is the database's "not known", with or without certainty.
  if (!g_content_type_is_unknown(type)) {
    kind.contentType = type;
    kind.text = g_content_type_is_a(type, "text/plain");
    kind.xml = g_content_type_is_a(type, "application/xml");
    kind.ambiguous = uncertain;
  }
  g_free(type);
  return kind;
}

}  // namespace

SharedMimeTypes::Kind SharedMimeTypes::ForExtension(const std::u16string& lowerExtension) {
  static std::mutex sMutex;
  static std::unordered_map<std::u16string, Kind> sCache;
  {
    std::lock_guard<std::mutex> lock(sMutex);
    auto it = sCache.find(lowerExtension);
    if (it != sCache.end()) return it->second;
  }
  // Runs unlocked, so two threads may look up the same extension at once; emplace then keeps the
  // first entry. Past the size limit answers are still worked out, only not stored.
  Kind kind = Lookup(lowerExtension);  // the database has its own lock
  std::lock_guard<std::mutex> lock(sMutex);
  if (sCache.size() < 65536) sCache.emplace(lowerExtension, kind);  // names are unbounded
  return kind;
}

std::string SharedMimeTypes::IdentifierForKind(const Kind& kind) {
  if (!kind.text) return std::string();
  // An exact match goes before the general answer, so SVG gets its own identifier and not
  // "public.xml".
  for (const Named& named : sNamed)
    if (kind.contentType == named.contentType) return named.uti;
  return kind.xml ? "public.xml" : "public.plain-text";
}
