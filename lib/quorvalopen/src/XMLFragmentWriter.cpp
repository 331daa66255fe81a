/*
 * Appends XML elements as text to one output string, without building a tree. Each typed writer
 * opens the element, notes where its value begins, appends the value and lets EndValue compare
 * sizes to pick the closing form. StartValue and EndValue must be paired on the same name, with
 * just the value written between them.
 */
#include "quorvalopen/XMLFragmentWriter.h"

#include <charconv>
#include <cstring>

#include "XMLText.h"
#include "bedrock/CUTFConverter.h"

void XMLFragmentWriter::Open(const char* name) {
  mOut += '<';
  mOut += name;
  mOut += '>';
}

void XMLFragmentWriter::Close(const char* name) {
  mOut += "</";
  mOut += name;
  mOut += '>';
}

void XMLFragmentWriter::StartValue(const char* name) { Open(name); }

// An element whose value turned out empty is written as the empty-element form.
void XMLFragmentWriter::EndValue(const char* name, size_t valueStart) {
  // Nothing was added since valueStart, so the last character is still the '>' of the open tag:
  // "<a>" becomes "<a " and then "<a />".
  if (mOut.size() == valueStart) {
    mOut.back() = ' ';
    mOut += "/>";
    return;
  }
  Close(name);
}

void XMLFragmentWriter::Value(const char* name, const char* text, size_t length) {
  StartValue(name);
  const size_t start = mOut.size();
  // Appended without escaping, so the text must already be valid element content, such as digits
  // or "true".
  mOut.append(text, length);
  EndValue(name, start);
}

void XMLFragmentWriter::String(const char* name, const char* value, size_t length,
                               bool cleanControls) {
  StartValue(name);
  const size_t start = mOut.size();
  if (value) xmltext::AppendCleanEscaped(mOut, value, length, cleanControls);
  EndValue(name, start);
}

void XMLFragmentWriter::String(const char* name, const char* value, bool cleanControls) {
  String(name, value, value ? std::strlen(value) : 0, cleanControls);
}

void XMLFragmentWriter::String(const char* name, const char16_t* value, bool cleanControls) {
  size_t length = 0;
  if (value)
    while (value[length]) ++length;
  // Emptied here because a null or empty value skips the conversion, and text left from an earlier
  // call would be written instead.
  mScratch.clear();
  if (length) CUTFConverter::ConvertUTF16toUTF8(value, length, mScratch, 1);
  String(name, mScratch.data(), mScratch.size(), cleanControls);
}

void XMLFragmentWriter::Bool(const char* name, bool value) {
  if (value) Value(name, "true", 4);
  else Value(name, "false", 5);
}

void XMLFragmentWriter::Int(const char* name, int32_t value) { Int64(name, value); }

void XMLFragmentWriter::Int64(const char* name, int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminator,
  // so the length comes from result.ptr.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  Value(name, buffer, size_t(result.ptr - buffer));
}

void XMLFragmentWriter::Float(const char* name, double value) {
  // The adders' "%.17g": to_chars in general form with that precision is specified as the
  // same text.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  Value(name, buffer, size_t(result.ptr - buffer));
}

void XMLFragmentWriter::DateTime(const char* name, int64_t seconds, bool localTime) {
  StartValue(name);
  const size_t start = mOut.size();
  if (localTime) mOut += xmltext::FormatDateTime(seconds, true);
  else xmltext::AppendDateTimeUTC(mOut, seconds);
  EndValue(name, start);
}
