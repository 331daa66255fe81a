// XMLHelper: typed access to Mini-XML trees, tree utilities, and the one stream transport that
// carries an XML document over a CNetConnection.
//
// Static functions only; they keep no state of their own and are safe for concurrent access
// on distinct trees (a tree itself is owned by one thread at a time). The transport takes and
// returns owned trees (XMLTree); the tree functions work on plain mxml_node_t*, and one that
// returns a new tree says so ("caller frees": hold it in an XMLTree).
//
// Text form of the values: booleans "true"/"false" (readers also take "1"/"0", "yes"/"no"),
// integers in decimal, reals with 17 significant digits, dates as "YYYY-MM-DDTHH:MM:SSZ" in
// UTC (without the "Z" in local time when the local flag is set). Every text child is an
// opaque node, so white space inside a value is kept as written; a carriage return is
// written as the reference "&#13;", which a reader's line-end handling leaves alone.
//
// ---- Stream transport ----
// A message is one header line followed by the body:
//     "QVXML/1 <method> <bodyLength> <xmlLength>[ <extra>]\n"   then bodyLength bytes
// method: 0 none, 1 bzip2, 2 zstd, 3 lzma2 (CDataCompressor::Method). bodyLength is the byte
// count that follows the line; xmlLength the byte count of the XML text once decompressed
// (equal to bodyLength for method 0). Both are decimal, at most kMaxXMLStreamBody. <extra> is
// an optional free text (no control characters) for logs; readers ignore it. The whole line
// stays within the 256 bytes of CNetConnection::ReadLine. The XML text is UTF-8, without
// declaration, as mxmlSaveAllocString writes it with no white-space callback.
//
// Errors: ReceiveXMLFromConnection/SendXMLToConnection throw the connection's ("NetC", …)
// levels, and ("XMLh", 2, when) for a document that cannot be taken: when 1 header line not
// understood, 2 announced length over the maximum, 3 unknown method, 4 body fails to
// decompress or does not have its announced length, 5 body is not well-formed XML, 6 the tree
// cannot be written, 7 more tags than the receiver's limit, 8 a text longer than the
// receiver's limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mxml.h>
#include <string>

#include "quorvalopen/XMLTree.h"

class CNetConnection;
class CDataCompressor;

// What one received document may hold, by the kind of peer and by what was asked of it: the
// XML text once decompressed (checked while it is inflated, so a small body that would
// expand past it is cut off there) and the markup tags ('<'), which bound the elements of its
// tree. Both count the text that is kept (see the rows below).
struct XMLReceiveLimits {
  size_t maxXMLLength = size_t(256) << 20;
  size_t maxTags = SIZE_MAX;
  // Each run of text between two markup characters ('<' or '>': a field's value), checked as
  // the text is read or inflated.
  size_t maxTextLength = SIZE_MAX;
  // Rows: the elements named rowElement at rowDepth (the root element is at depth 1). Rows
  // past maxRows are dropped from the text as it comes, before any tree is built; the
  // document is taken without them and the receive report counts them. Then the peer may
  // announce up to kMaxXMLStreamBody, of which only what is kept counts against the limits.
  const char* rowElement = nullptr;
  int rowDepth = 0;
  size_t maxRows = SIZE_MAX;
  // The whole body within this many seconds, however the peer spreads its bytes (0: only
  // each wait is bounded, by the call's timeoutSeconds).
  int maxSeconds = 0;
};

// What a receive dropped from a document it took.
struct XMLReceiveReport {
  size_t rowsDropped = 0;
};

class XMLHelper {
public:
  // Largest body or XML text a peer may announce; anything above is refused unread.
  static constexpr size_t kMaxXMLStreamBody = size_t(256) << 20;

  // What one received document may hold (XMLReceiveLimits).
  using ReceiveLimits = XMLReceiveLimits;
  using ReceiveReport = XMLReceiveReport;
  static constexpr ReceiveLimits kPeerResultLimits{kMaxXMLStreamBody, SIZE_MAX};
  // A command of a query or admin client: small, and its tree of a few thousand elements.
  static constexpr ReceiveLimits kClientCommandLimits{size_t(16) << 20, 100000};

  // ---- Typed getters
  // Each reads the text of the first child element `name` of `node` (a null name reads the
  // node's own text) and writes `value` only when that child exists and its text is a value
  // of the type; otherwise returns false and leaves `value` as it was. Never throws.
  static bool GetBool(mxml_node_t* node, const char* name, bool& value);
  static bool GetInt(mxml_node_t* node, const char* name, int32_t& value);
  static bool GetUInt(mxml_node_t* node, const char* name, uint32_t& value);
  static bool GetInt64(mxml_node_t* node, const char* name, int64_t& value);
  static bool GetFloat(mxml_node_t* node, const char* name, double& value);
  static bool GetFloat(mxml_node_t* node, const char* name, float& value);
  // trim: drop white space at both ends of the text.
  static bool GetString(mxml_node_t* node, const char* name, std::string& value,
                        bool trim = false);
  static bool GetString(mxml_node_t* node, const char* name, std::u16string& value,
                        bool trim = false);
  // Seconds since 1970 (UTC); with localTime a value written without zone is read as local
  // time. A plain integer is taken as seconds too.
  static bool GetDateTime(mxml_node_t* node, const char* name, int64_t& seconds,
                          bool localTime = false);

  // ---- Adders
  // Each appends a new child element `name` holding the value to `parent` and returns it; a
  // null parent makes a parentless element (caller frees). Texts are UTF-8 or UTF-16; a
  // character XML cannot carry (controls other than tab, line feed and carriage return; lone
  // surrogates; invalid UTF-8) becomes a space. With cleanControls also DEL (0x7F) does.
  static mxml_node_t* AddElement(mxml_node_t* parent, const char* name);
  static mxml_node_t* AddBool(mxml_node_t* parent, const char* name, bool value);
  static mxml_node_t* AddInt(mxml_node_t* parent, const char* name, int32_t value);
  static mxml_node_t* AddUInt(mxml_node_t* parent, const char* name, uint32_t value);
  static mxml_node_t* AddInt64(mxml_node_t* parent, const char* name, int64_t value);
  static mxml_node_t* AddFloat(mxml_node_t* parent, const char* name, double value);
  static mxml_node_t* AddString(mxml_node_t* parent, const char* name, const char* value,
                                bool cleanControls = true);
  static mxml_node_t* AddString(mxml_node_t* parent, const char* name, const std::string& value,
                                bool cleanControls = true);
  static mxml_node_t* AddString(mxml_node_t* parent, const char* name,
                                const std::u16string& value, bool cleanControls = true);
  static mxml_node_t* AddString(mxml_node_t* parent, const char* name, const char16_t* value,
                                bool cleanControls = true);
  static mxml_node_t* AddDateTime(mxml_node_t* parent, const char* name, int64_t seconds,
                                  bool localTime = false);

  // Conditional adders: write nothing (and return null) for 0, false, 0.0 or an empty text.
  // The plain getters read what they write: a missing child leaves the value untouched, so
  // the reader initialises it with that "nothing" value.
  static mxml_node_t* AddConditionalBool(mxml_node_t* parent, const char* name, bool value);
  static mxml_node_t* AddConditionalInt(mxml_node_t* parent, const char* name, int32_t value);
  static mxml_node_t* AddConditionalUInt(mxml_node_t* parent, const char* name, uint32_t value);
  static mxml_node_t* AddConditionalInt64(mxml_node_t* parent, const char* name, int64_t value);
  static mxml_node_t* AddConditionalFloat(mxml_node_t* parent, const char* name, double value);
  static mxml_node_t* AddConditionalString(mxml_node_t* parent, const char* name,
                                           const std::string& value, bool cleanControls = true);
  static mxml_node_t* AddConditionalString(mxml_node_t* parent, const char* name,
                                           const std::u16string& value,
                                           bool cleanControls = true);
  static mxml_node_t* AddConditionalString(mxml_node_t* parent, const char* name,
                                           const char16_t* value, bool cleanControls = true);
  static mxml_node_t* AddConditionalDateTime(mxml_node_t* parent, const char* name,
                                             int64_t seconds, bool localTime = false);

  // Setters: replace the text of the child `name` of `node` (made when missing); a null name
  // sets the node's own text. Return the element written.
  static mxml_node_t* SetBool(mxml_node_t* node, const char* name, bool value);
  static mxml_node_t* SetInt(mxml_node_t* node, const char* name, int32_t value);
  static mxml_node_t* SetString(mxml_node_t* node, const char* name, const std::string& value);
  static mxml_node_t* SetString(mxml_node_t* node, const char* name, const std::u16string& value);

  // ---- Trees
  // A new document node ("<?xml version=… encoding="utf-8"?>"); caller frees.
  static mxml_node_t* NewXML(const char* version = "1.0");
  // First child element of `node` named `name` (any element for a null name); null if none.
  static mxml_node_t* GetElement(mxml_node_t* node, const char* name);
  // Next sibling element of `node` with the same name; null if none.
  static mxml_node_t* GetNextTwinElement(mxml_node_t* node);
  // The document's root element: `top` itself when it is an element, else its first element
  // child that is no declaration, comment or CDATA ("<?xml …?>" is parsed as a node).
  static mxml_node_t* GetRootElement(mxml_node_t* top);
  // A deep copy of `node` appended to `parent` (parentless when null; caller frees).
  static mxml_node_t* DuplicateTree(mxml_node_t* node, mxml_node_t* parent);
  // Removes, in the whole subtree, the white-space-only text nodes that stand beside
  // elements (indentation), keeping white-space-only values of leaf elements.
  static void CleanupWhiteSpace(mxml_node_t* node);
  // Deletes the first child element `name` of `parent`; false when there is none.
  static bool Delete(mxml_node_t* parent, const char* name);
  // The own text of an element: its text children joined (CDATA included).
  static std::string GetOwnText(mxml_node_t* node);

  // Parses UTF-8 XML text and returns its root element, detached from any declaration;
  // null when the text is not a complete well-formed document. Caller frees.
  static mxml_node_t* LoadXMLText(const char* text, size_t length);
  static mxml_node_t* LoadXMLText(const std::string& text) {
    return LoadXMLText(text.data(), text.size());
  }
  // Writes a tree as text: compact, or indented with XMLWhiteSpaceCallBack when pretty.
  static std::string SaveXMLText(mxml_node_t* node, bool pretty);

  // ---- Raw XML nodes
  // A node that holds XML text already written (complete elements in compact form, as
  // XMLFragmentWriter writes them), appended to `parent` (parentless when null; caller
  // frees): the compact SaveXMLText writes the text as it is where the node stands (an
  // element holding only empty raw nodes is an empty element), the pretty one the elements
  // it holds. For large replies that would otherwise need several nodes per value. Getters
  // and tree searches do not look inside; DuplicateTree copies it. Never throws.
  static mxml_node_t* AddRawXML(mxml_node_t* parent, std::string text = std::string());
  // The text of a node made by AddRawXML (the caller may append to it); null for any other.
  static std::string* RawXMLText(mxml_node_t* node);

  // Repairs a damaged or truncated XML text (bad characters, stray '&', mismatched or missing
  // close tags, a cut in the middle) and returns its root when that root is named rootName:
  // the elements complete before the damage are kept, a partly written one is dropped.
  // Returns null when no root of that name can be recovered. Caller frees. Never throws.
  static mxml_node_t* RepairAndExtractRoot(const char* text, const char* rootName);
  static mxml_node_t* RepairAndExtractRoot(const std::string& text, const char* rootName);

  // White-space callback for mxmlSaveAllocString / mxmlSaveFile: one element per line,
  // indented by tabs, leaf values left intact.
  static const char* XMLWhiteSpaceCallBack(mxml_node_t* node, int where);

  // ---- Stream transport (format in the file comment)
  static bool IsXMLStreamHeaderLine(const std::string& line);
  static bool IsXMLStreamHeaderLine(const char* line);
  // Writes the header line and the document `root`, which goes once written (also when the
  // send fails). `compressor` is the calling thread's own, kept from message to message.
  // Throws "NetC" levels (each wait bounded by timeoutSeconds) and ("XMLh", 2, 3 or 6).
  static void SendXMLToConnection(CNetConnection& connection, int timeoutSeconds, int method,
                                  CDataCompressor& compressor, XMLTree&& root,
                                  const char* extraText = nullptr);
  // The same for a tree the caller keeps (to send it again).
  static void SendXMLToConnection(CNetConnection& connection, int timeoutSeconds, int method,
                                  CDataCompressor& compressor, const mxml_node_t* root,
                                  const char* extraText = nullptr);
  // Reads the body that headerLine announced (read by the caller with ReadLine) and returns
  // the document's root element; an empty tree for an empty document (both lengths 0, what a
  // send of an empty tree gives). Each wait for data is bounded by timeoutSeconds, the whole
  // body by limits.maxSeconds when set. A document over `limits` is refused with ("XMLh", 2,
  // 2) (announced or decompressed length), ("XMLh", 2, 7) (too many tags) or ("XMLh", 2, 8)
  // (a text too long), as soon as the text read or inflated so far goes over them and before
  // any tree is built. After a refusal for length or tags the rest of the body is left unread,
  // so the caller should end the connection; a document refused for a long text is read to
  // its end without being kept, so the connection can go on, and its first
  // kRefusedStartLength bytes of XML go to *refusedStart (when given), from which the caller
  // can tell the command it answers. Rows past the limit are dropped and counted in `report`
  // (when given). Throws ("XMLh", 2, …) for a refused or damaged document and the
  // connection's "NetC" levels (a time-out of the whole body too).
  static constexpr size_t kRefusedStartLength = 4096;
  static XMLTree ReceiveXMLFromConnection(CNetConnection& connection, int timeoutSeconds,
                                          const std::string& headerLine,
                                          CDataCompressor& decompressor,
                                          const ReceiveLimits& limits = kPeerResultLimits,
                                          ReceiveReport* report = nullptr,
                                          std::string* refusedStart = nullptr);
};
