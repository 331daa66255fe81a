// SharedMimeTypes: what the freedesktop shared MIME database (through GIO) knows of a file
// name's extension: its content type and whether that type is text.
//
// The database decides which files are text (".rst" is text/x-rst, ".yaml"
// application/x-yaml, both kinds of text/plain; ".svg" image/svg+xml, an XML text), so that
// the extension table of UniformTypes needs no entry per text format. Answers are cached
// per extension. Safe for concurrent use; throws std::bad_alloc only.
#pragma once

#include <string>

class SharedMimeTypes {
public:
  struct Kind {
    std::string contentType;  // e.g. "text/x-rst"; empty when the database does not know it
    bool text = false;        // a kind of text/plain (XML, scripts and source code included)
    bool xml = false;         // a kind of application/xml
    // The name fits more than one type (".dot": a Word template or a Graphviz graph; ".ts":
    // TypeScript or a video stream): only the content can tell.
    bool ambiguous = false;
  };

  // The kind of files with this lower-case extension (no dot). An empty extension, or one
  // holding a NUL or "/", is unknown.
  static Kind ForExtension(const std::u16string& lowerExtension);

  // The uniform type identifier for a text kind of the database: the identifier of the
  // formats this system names ("public.yaml", "public.svg-image", …), else "public.xml" for
  // XML and "public.plain-text" for other text; empty for a kind that is not text.
  static std::string IdentifierForKind(const Kind& kind);
};
