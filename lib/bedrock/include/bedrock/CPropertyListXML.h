// CPropertyListXML: the XML property-list text form of a CPropertyList, as the preference
// files hold it:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <plist version="1.0">
//   <dict>
//   	<key>Name</key>
//   	<string>text</string>
//   </dict>
//   </plist>
//
// Elements: <dict> (<key> then value, repeated), <array>, <string>, <integer> (decimal,
// signed 64-bit), <real>, <true/>, <false/>, <data> (Base64, white space allowed), <date>
// (UTC "YYYY-MM-DDTHH:MM:SSZ"; a fraction of a second is read and dropped). A DOCTYPE line
// and comments are skipped.
//
// Stateless; safe for concurrent access. Mini-XML underneath.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bedrock/CPropertyList.h"

class CPropertyListXML {
public:
  // Nesting of arrays and dictionaries deeper than this is refused by Parse.
  static constexpr int kMaxDepth = 256;

  // The value that the document holds, or nullopt when the text is not a well-formed property
  // list (bad XML, an unknown element, a number or date that does not read, a NUL byte, too
  // deep). `error`, when given, receives a short reason for the log.
  static std::optional<CPropertyList> Parse(std::string_view text, std::string* error = nullptr);

  // The document for `value`. Strings and keys that XML cannot carry are repaired: each
  // ill-formed UTF-8 sequence and each control character other than tab, line feed and
  // carriage return becomes U+FFFD.
  static std::string Format(const CPropertyList& value);

  // `text` with the repair that Format applies (see above).
  static std::string RepairedText(std::string_view text);
};
