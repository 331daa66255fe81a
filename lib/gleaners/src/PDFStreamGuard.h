// PDFStreamGuard: a look through a PDF file's Flate-compressed streams, before Poppler reads
// the file, for streams that inflate far beyond what any real document holds (decompression
// bombs). Poppler inflates a page's content streams, its forms and a font's character map
// whole and cannot be stopped while it does: a map of a few megabytes that inflates to a
// gigabyte is a gigabyte of memory, a content stream of that size seconds of parsing.
//
// Images are not inflated: text extraction never decodes them. Streams whose first filter is
// not Flate are not measured. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

class PDFStreamGuard {
public:
  struct Limits {
    uint64_t perStream = uint64_t(128) << 20;  // bytes one stream may inflate to
    uint64_t total = uint64_t(1) << 30;        // bytes all measured streams together
  };

  // True when every measured stream of `bytes` stays within `limits`; otherwise false, with
  // the offending stream's offset and size in *why. Throws std::bad_alloc only.
  static bool Check(const char* bytes, size_t size, const Limits& limits, std::string* why);
  // The same over the file at `path`, mapped, not read; a file that cannot be mapped passes
  // (Poppler then says what is wrong with it). Throws std::bad_alloc only.
  static bool CheckFile(const std::string& path, const Limits& limits, std::string* why);

private:
  // Check; with `mapped`, the pages of `bytes` already scanned are given back on the way.
  static bool Scan(const char* bytes, size_t size, const Limits& limits, std::string* why,
                   bool mapped);
};
