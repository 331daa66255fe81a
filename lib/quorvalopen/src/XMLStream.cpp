// XMLHelper: the XML stream transport (header line format in XMLHelper.h).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "XMLText.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {

constexpr char kPrefix[] = "QVXML/1 ";
constexpr size_t kReadChunk = size_t(1) << 20;
// Small documents go out with their header in one write (one packet on loopback).
constexpr size_t kJoinedWriteLimit = 64 * 1024;

struct Header {
  int method = 0;
  uint64_t bodyLength = 0;
  uint64_t xmlLength = 0;
};

// Reads a decimal number of 1 to 19 digits at p; advances p.
bool ParseNumber(const char*& p, uint64_t& value) {
  const char* start = p;
  value = 0;
  while (*p >= '0' && *p <= '9') {
    if (p - start >= 19) return false;
    value = value * 10 + uint64_t(*p - '0');
    ++p;
  }
  return p > start;
}

bool ParseHeader(const char* line, Header& header) {
  if (!line || std::strncmp(line, kPrefix, sizeof kPrefix - 1) != 0) return false;
  if (std::strlen(line) > CNetConnection::kMaxLine) return false;
  const char* p = line + sizeof kPrefix - 1;
  uint64_t method;
  if (!ParseNumber(p, method) || method > 255 || *p++ != ' ') return false;
  if (!ParseNumber(p, header.bodyLength) || *p++ != ' ') return false;
  if (!ParseNumber(p, header.xmlLength)) return false;
  if (*p != '\0' && *p != ' ') return false;
  header.method = int(method);
  return true;
}

// True when the text holds more than `limit` '<' (every element needs one; text cannot).
bool TagsOver(const std::string& xml, size_t limit) {
  size_t tags = 0;
  for (const char* p = xml.data(), *end = p + xml.size();
       (p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) != nullptr; ++p) {
    if (++tags > limit) return true;
  }
  return false;
}

// The run of text since the last markup character, carried from one piece of a body to
// the next; over its limit once any run is longer.
class TextRunGauge {
public:
  explicit TextRunGauge(size_t limit) : mLimit(limit) {}
  bool Over(const char* p, size_t length) {
    if (mLimit == SIZE_MAX) return false;
    const char* const end = p + length;
    auto next = [end](const char* from, char c) {
      const void* found = std::memchr(from, c, size_t(end - from));
      return found ? static_cast<const char*>(found) : end;
    };
    // The next '<' and '>' are each looked for once: linear however they alternate.
    const char* open = next(p, '<');
    const char* close = next(p, '>');
    for (;;) {
      const char* mark = std::min(open, close);
      mRun += size_t(mark - p);
      if (mRun > mLimit) return true;
      if (mark == end) return false;
      mRun = 0;
      p = mark + 1;
      if (mark == open) open = next(p, '<');
      else close = next(p, '>');
    }
  }

private:
  const size_t mLimit;
  size_t mRun = 0;
};

[[noreturn]] void RefuseLongText(const std::string& xml, std::string* refusedStart) {
  if (refusedStart) refusedStart->assign(xml, 0, std::min(xml.size(), XMLHelper::kRefusedStartLength));
  throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kTextTooLong, 0,
                              "document has a text too long");
}

// Reads and drops `length` bytes, so that the next document starts where it should.
void Skip(CNetConnection& connection, uint64_t length, int timeoutSeconds) {
  std::string scratch(std::min<uint64_t>(length, kReadChunk), '\0');
  while (length > 0) {
    const size_t piece = size_t(std::min<uint64_t>(length, scratch.size()));
    connection.Read(scratch.data(), piece, timeoutSeconds);
    length -= piece;
  }
}

}  // namespace

bool XMLHelper::IsXMLStreamHeaderLine(const char* line) {
  Header header;
  return ParseHeader(line, header);
}

bool XMLHelper::IsXMLStreamHeaderLine(const std::string& line) {
  if (line.find('\0') != std::string::npos) return false;
  return IsXMLStreamHeaderLine(line.c_str());
}

void XMLHelper::SendXMLToConnection(CNetConnection& connection, int timeoutSeconds, int method,
                                    CDataCompressor& compressor, XMLTree&& root,
                                    const char* extraText) {
  // The tree goes once it is written out, whatever happens afterwards.
  XMLTree sent = std::move(root);
  SendXMLToConnection(connection, timeoutSeconds, method, compressor,
                      static_cast<const mxml_node_t*>(sent.get()), extraText);
}

void XMLHelper::SendXMLToConnection(CNetConnection& connection, int timeoutSeconds, int method,
                                    CDataCompressor& compressor, const mxml_node_t* root,
                                    const char* extraText) {
  if (!CDataCompressor::IsKnownMethod(method))
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kUnknownMethod, method,
                                "unknown compression method");
  std::string xml;
  if (root) {
    xml = SaveXMLText(const_cast<mxml_node_t*>(root), false);
    if (xml.empty())
      throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kCannotWrite, 0,
                                  "document cannot be written");
  }
  if (xml.size() > kMaxXMLStreamBody)
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kCannotWrite, 0,
                                "document too large to send");

  std::string compressed;
  const std::string* body = &xml;
  if (method != CDataCompressor::kNone) {
    try {
      compressor.Compress(method, xml.data(), xml.size(), compressed);
    } catch (HierarchicalException& e) {
      e.AddLevel(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kCannotWrite, method,
                 "compression failed");
      throw;
    }
    body = &compressed;
  }

  std::string header = kPrefix + std::to_string(method) + " " + std::to_string(body->size()) +
                       " " + std::to_string(xml.size());
  if (extraText && *extraText) {
    std::string extra = xmltext::CleanForXML(extraText, std::strlen(extraText), true);
    for (char& c : extra)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    size_t room = CNetConnection::kMaxLine - header.size() - 1;
    if (extra.size() > room) {
      extra.resize(room);
      // Do not leave half of a UTF-8 character at the end.
      while (!extra.empty() && (static_cast<unsigned char>(extra.back()) & 0xC0) == 0x80)
        extra.pop_back();
      if (!extra.empty() && static_cast<unsigned char>(extra.back()) >= 0xC0) extra.pop_back();
    }
    header += " " + extra;
  }
  header += "\n";

  if (body->size() <= kJoinedWriteLimit) {
    header += *body;
    connection.Write(header.data(), header.size(), timeoutSeconds);
  } else {
    connection.Write(header.data(), header.size(), timeoutSeconds);
    connection.Write(body->data(), body->size(), timeoutSeconds);
  }
}

XMLTree XMLHelper::ReceiveXMLFromConnection(CNetConnection& connection, int timeoutSeconds,
                                            const std::string& headerLine,
                                            CDataCompressor& decompressor,
                                            const ReceiveLimits& limits,
                                            std::string* refusedStart) {
  Header header;
  if (headerLine.find('\0') != std::string::npos || !ParseHeader(headerLine.c_str(), header))
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kHeaderLine, 0,
                                "not an XML stream header");
  const size_t maxXML = std::min(limits.maxXMLLength, kMaxXMLStreamBody);
  // A compressed body of incompressible text is a little longer than the text.
  const size_t maxBody = std::min(kMaxXMLStreamBody, maxXML + maxXML / 64 + 4096);
  if (header.bodyLength > maxBody || header.xmlLength > maxXML)
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kTooLarge, 0,
                                "announced document too large");

  // The buffer grows with what actually arrives, not with what was announced. A plain body
  // is refused for a long text as soon as one arrives.
  TextRunGauge gauge(limits.maxTextLength);
  const bool plain = header.method == CDataCompressor::kNone;
  std::string body;
  while (body.size() < header.bodyLength) {
    size_t have = body.size();
    size_t piece = std::min<size_t>(kReadChunk, size_t(header.bodyLength) - have);
    body.resize(have + piece);
    connection.Read(body.data() + have, piece, timeoutSeconds);
    if (plain && gauge.Over(body.data() + have, piece)) {
      Skip(connection, header.bodyLength - body.size(), timeoutSeconds);
      RefuseLongText(body, refusedStart);
    }
  }

  if (!CDataCompressor::IsKnownMethod(header.method))
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kUnknownMethod,
                                header.method, "unknown compression method");
  if (header.xmlLength == 0 && header.bodyLength == 0) return XMLTree();

  std::string decompressed;
  const std::string* xml = &body;
  if (header.method != CDataCompressor::kNone) {
    if (!decompressor.Decompress(header.method, body.data(), body.size(), decompressed,
                         size_t(header.xmlLength)))
      throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kDamaged, header.method,
                                  "damaged compressed document");
    xml = &decompressed;
  }
  if (xml->size() != header.xmlLength)
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kDamaged, header.method,
                                "document length differs");
  if (!plain && gauge.Over(xml->data(), xml->size())) RefuseLongText(*xml, refusedStart);
  if (limits.maxTags != SIZE_MAX && TagsOver(*xml, limits.maxTags))
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kTooManyElements, 0,
                                "document has too many elements");

  XMLTree root(LoadXMLText(*xml));
  if (!root)
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kNotWellFormed, 0,
                                "document is not well-formed XML");
  return root;
}
