// XMLHelper: the XML stream transport (header line format in XMLHelper.h).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include "XMLReceiveFilter.h"
#include "XMLText.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// The trailing blank belongs to the prefix, so a line starting "QVXML/10 " does not match.
constexpr char kPrefix[] = "QVXML/1 ";
// Pieces of a body read at a time (a plain one goes through the receive filter as read).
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
    // Nineteen digits are at most 9999999999999999999, which still fits 64 bits unsigned (about
    // 1.8e19); a twentieth could overflow, so it fails the number.
    if (p - start >= 19) return false;
    value = value * 10 + uint64_t(*p - '0');
    ++p;
  }
  return p > start;
}

// Takes "QVXML/1 0 120 120 note" as method 0, a body of 120 bytes and a text of 120 bytes; what
// follows the third number is ignored. On false the header may be partly filled.
bool ParseHeader(const char* line, Header& header) {
  if (!line || std::strncmp(line, kPrefix, sizeof kPrefix - 1) != 0) return false;
  if (std::strlen(line) > CNetConnection::kMaxLine) return false;
  const char* p = line + sizeof kPrefix - 1;
  uint64_t method;
  // The pointer moves past a character only after it is compared, and a mismatch returns at once,
  // so a short line is never read beyond its terminator.
  if (!ParseNumber(p, method) || method > 255 || *p++ != ' ') return false;
  if (!ParseNumber(p, header.bodyLength) || *p++ != ' ') return false;
  if (!ParseNumber(p, header.xmlLength)) return false;
  // A line feed right after the last number is refused as well, so the line must come without its
  // line end.
  if (*p != '\0' && *p != ' ') return false;
  header.method = int(method);
  return true;
}

// The start is copied out before the throw, since the caller's text is gone once the exception
// leaves.
[[noreturn]] void RefuseLongText(const std::string& xml, std::string* refusedStart) {
  if (refusedStart) refusedStart->assign(xml, 0, std::min(xml.size(), XMLHelper::kRefusedStartLength));
  throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kTextTooLong, 0,
                              "document has a text too long");
}

// Reads and drops `length` bytes, so that the next document starts where it should.
void Skip(CNetConnection& connection, uint64_t length, int timeoutSeconds) {
  // One buffer of at most 1 MiB is reused for every piece; a length of 0 makes it empty and reads
  // nothing.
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
  // c_str() would end at an inner zero byte, and a longer string could then pass for the valid
  // header in front of it.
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

// Everything that can be refused about the document is settled before the first Write, so an
// exception from those checks leaves nothing half sent on the connection.
void XMLHelper::SendXMLToConnection(CNetConnection& connection, int timeoutSeconds, int method,
                                    CDataCompressor& compressor, const mxml_node_t* root,
                                    const char* extraText) {
  if (!CDataCompressor::IsKnownMethod(method))
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kUnknownMethod, method,
                                "unknown compression method");
  std::string xml;
  // A null root leaves the text empty; with method kNone the header then says 0 and 0, which
  // ReceiveXMLFromConnection turns into an empty tree.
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
      // Adds this level to the exception already under way and rethrows the same one, so the cause
      // reported by the compressor is kept.
      e.AddLevel(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kCannotWrite, method,
                 "compression failed");
      throw;
    }
    body = &compressed;
  }

  // Both lengths are sent: the first tells the receiver how much to read, the second lets it
  // refuse a large text before inflating it and check the result afterwards. Without compression
  // they are equal.
  std::string header = kPrefix + std::to_string(method) + " " + std::to_string(body->size()) +
                       " " + std::to_string(xml.size());
  if (extraText && *extraText) {
    std::string extra = xmltext::CleanForXML(extraText, std::strlen(extraText), true);
    // The header is a single line, so a line break in the extra text would end it early and the
    // rest would be read as the body.
    for (char& c : extra)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    // The 1 is the blank put before the extra text: a header of 20 characters leaves kMaxLine - 21
    // for it.
    size_t room = CNetConnection::kMaxLine - header.size() - 1;
    if (extra.size() > room) {
      extra.resize(room);
      // Do not leave half of a UTF-8 character at the end.
      while (!extra.empty() && (static_cast<unsigned char>(extra.back()) & 0xC0) == 0x80)
        extra.pop_back();
      // The loop above took the continuation bytes, this takes the lead byte they belonged to: if
      // the cut leaves E2 82 of the three bytes E2 82 AC, first 82 goes, then E2.
      if (!extra.empty() && static_cast<unsigned char>(extra.back()) >= 0xC0) extra.pop_back();
    }
    header += " " + extra;
  }
  header += "\n";

  if (body->size() <= kJoinedWriteLimit) {
    header += *body;
    connection.Write(header.data(), header.size(), timeoutSeconds);
  } else {
    // A larger body is written from where it is, which saves copying it behind the header.
    connection.Write(header.data(), header.size(), timeoutSeconds);
    connection.Write(body->data(), body->size(), timeoutSeconds);
  }
}

// Checks the announced lengths, reads the whole body, inflates it if needed and only then builds
// the tree. Plain text passes the filter while it is read, compressed text while it is inflated,
// so both meet the same limits. A header of two zero lengths gives an empty tree, not an error.
XMLTree XMLHelper::ReceiveXMLFromConnection(CNetConnection& connection, int timeoutSeconds,
                                            const std::string& headerLine,
                                            CDataCompressor& decompressor,
                                            const ReceiveLimits& limits, ReceiveReport* report,
                                            std::string* refusedStart) {
  Header header;
  if (headerLine.find('\0') != std::string::npos || !ParseHeader(headerLine.c_str(), header))
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kHeaderLine, 0,
                                "not an XML stream header");
  // SIZE_MAX stands for no limit of rows, and without an element name there are no rows to count;
  // either way the text limit applies to the announced length directly.
  const bool cutsRows = limits.rowElement && *limits.rowElement && limits.maxRows != SIZE_MAX;
  const size_t maxXML = std::min(limits.maxXMLLength, kMaxXMLStreamBody);
  // Rows past the limit are dropped as they come: the whole text may be longer than the kept.
  const size_t maxAnnounced = cutsRows ? kMaxXMLStreamBody : maxXML;
  // A compressed body of incompressible text is a little longer than the text.
  const size_t maxBody = std::min(kMaxXMLStreamBody, maxAnnounced + maxAnnounced / 64 + 4096);
  // For a maxAnnounced of 1,048,576 the body may have 1,048,576 + 16,384 + 4,096 = 1,069,056
  // bytes. Nothing of the body has been read when this throws.
  if (header.bodyLength > maxBody || header.xmlLength > maxAnnounced)
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kTooLarge, 0,
                                "announced document too large");

  std::string xml;
  XMLReceiveFilter filter(limits, xml);
  // `unread`: what is left of the body, read without being kept after a long text.
  auto refuse = [&](uint64_t unread) {
    // Only this stop reads the rest of the body, so that the connection stands at the next
    // document afterwards; the other stops throw with the rest unread. No path returns, and the
    // callers rely on that.
    if (filter.Stopped() == XMLReceiveFilter::Stop::kTextTooLong) {
      Skip(connection, unread, timeoutSeconds);
      RefuseLongText(xml, refusedStart);
    }
    if (filter.Stopped() == XMLReceiveFilter::Stop::kTooManyTags)
      throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument,
                                  XMLErrors::kTooManyElements, 0, "document has too many elements");
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kTooLarge, 0,
                                "document too large");
  };
  // Started once, before the first piece, so maxSeconds covers the body as a whole; a sender that
  // trickles bytes cannot renew it with each piece.
  const auto start = std::chrono::steady_clock::now();
  auto readPiece = [&](char* into, size_t length) {
    if (limits.maxSeconds <= 0) {
      connection.Read(into, length, timeoutSeconds);
      return;
    }
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    long long left = (long long)limits.maxSeconds * 1000 - used;
    if (left <= 0)
      throw HierarchicalException(NetErrors::kClass, NetErrors::kTimeOut, NetErrors::kRead, 0,
                                  "document not received in time");
    // The shorter of the two limits wins. With maxSeconds 60 and timeoutSeconds 10, a piece
    // starting after 20 s may take 10 s, one starting after 58.5 s only 1.5 s.
    if (timeoutSeconds > 0) left = std::min<long long>(left, (long long)timeoutSeconds * 1000);
    connection.ReadWithin(into, length, int(left));
  };

  // The buffer grows with what actually arrives, not with what was announced; a plain body
  // goes through the filter as it is read.
  std::string body;
  const bool plain = header.method == CDataCompressor::kNone;
  std::string piece;
  // A body of 2.5 MiB comes in pieces of 1 MiB, 1 MiB and 512 KiB; `have` counts what was read in
  // full.
  for (uint64_t have = 0; have < header.bodyLength;) {
    const size_t n = std::min<size_t>(kReadChunk, size_t(header.bodyLength - have));
    if (plain) {
      if (char* place = filter.AppendPlace(n)) {
        readPiece(place, n);
        // This piece is already off the connection, so it is left out of the unread count.
        if (!filter.TakeAppended(n)) refuse(header.bodyLength - have - n);
      } else {
        // Checked before reading: here the current piece is still on the connection and counts as
        // unread.
        if (filter.Stopped() != XMLReceiveFilter::Stop::kNone) refuse(header.bodyLength - have);
        piece.resize(n);
        readPiece(piece.data(), n);
        if (!filter.Take(piece.data(), n)) refuse(header.bodyLength - have - n);
      }
    } else {
      // Compressed bytes are gathered whole, because Decompress takes the body in one call.
      body.resize(size_t(have) + n);
      readPiece(body.data() + have, n);
    }
    have += n;
  }
  // The body of an unknown method is read all the same: the next document starts after it.
  if (!CDataCompressor::IsKnownMethod(header.method))
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kUnknownMethod,
                                header.method, "unknown compression method");
  // Comes after the method check, so even an empty document with an unknown method is refused.
  if (header.xmlLength == 0 && header.bodyLength == 0) return XMLTree();

  if (!plain && !decompressor.Decompress(header.method, body.data(), body.size(), filter,
                                         size_t(header.xmlLength))) {
    // A false result can mean that the filter stopped the inflating or that the data is bad; the
    // filter is asked first, so a limit is not reported as damage. The body is read by now, hence
    // 0.
    if (filter.Stopped() != XMLReceiveFilter::Stop::kNone) refuse(0);
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kDamaged,
                                header.method, "damaged compressed document");
  }
  // Compares the count of received bytes and not xml.size(), which is smaller once rows were
  // dropped. A plain body whose two announced lengths differ also fails here.
  if (filter.Received() != header.xmlLength)
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kDamaged, header.method,
                                "document length differs");
  // The compressed bytes are given back before the tree is built, so that they do not take memory
  // beside the text and the tree.
  body.clear();
  body.shrink_to_fit();
  // Filled before parsing, so the caller has the number of dropped rows even if the text then
  // turns out not to be well-formed.
  if (report) report->rowsDropped = filter.RowsDropped();

  XMLTree root(LoadXMLText(xml));
  if (!root)
    throw HierarchicalException(XMLErrors::kClass, XMLErrors::kDocument, XMLErrors::kNotWellFormed, 0,
                                "document is not well-formed XML");
  return root;
}
