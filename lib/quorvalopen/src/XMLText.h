// Private helpers of quorvalopen for XML text: cleaning text for XML, parsing values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xmltext {

// Copies UTF-8 text, replacing what XML 1.0 cannot carry by a space: invalid UTF-8, controls
// other than tab, line feed and carriage return, U+FFFE/U+FFFF; and DEL when cleanDel.
std::string CleanForXML(const char* text, size_t length, bool cleanDel);

// Strict number parsing of a whole text (surrounding white space allowed); false when the text
// is not a number or does not fit.
bool ParseInt64(const std::string& text, int64_t& value);
bool ParseUInt64(const std::string& text, uint64_t& value);
bool ParseDouble(const std::string& text, double& value);
bool ParseBool(const std::string& text, bool& value);
// "YYYY-MM-DDTHH:MM:SS" with an optional fraction and "Z" or "+hh:mm"; a space may replace the
// "T". Without zone the text is UTC, or local time when localTime.
bool ParseDateTime(const std::string& text, bool localTime, int64_t& seconds);
std::string FormatDateTime(int64_t seconds, bool localTime);

std::string Trim(const std::string& text);

// Appends text with the four characters the compact writer escapes (& < > ") as entities,
// as Mini-XML writes attribute values and text.
void AppendEscaped(std::string& out, const char* text, size_t length);
// CleanForXML and AppendEscaped in one pass.
void AppendCleanEscaped(std::string& out, const char* text, size_t length, bool cleanDel);
// FormatDateTime(seconds, false) appended, without the C library's time-zone lock.
void AppendDateTimeUTC(std::string& out, int64_t seconds);

}  // namespace xmltext
