// XMLFragmentWriter: writes elements straight as compact XML text, spelled exactly as the
// XMLHelper adders and the compact SaveXMLText would write the same values (same cleaning,
// same number and date forms, "<Name />" for an empty value). For replies with many small
// elements: no node per value, no second pass to write them. The text goes into a raw node
// (XMLHelper::AddRawXML) or anywhere else.
//
// Writes into a string the caller owns (it must outlive the writer); one thread at a time.
// Open/Close must pair up; element names are plain names (no markup, no quotes). Never throws
// except std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class XMLFragmentWriter {
public:
  explicit XMLFragmentWriter(std::string& out) : mOut(out) {}

  void Open(const char* name);
  void Close(const char* name);
  // As XMLHelper::AddString (UTF-8 or UTF-16 values; cleanControls likewise).
  void String(const char* name, const char* value, bool cleanControls = true);
  void String(const char* name, const char* value, size_t length, bool cleanControls = true);
  void String(const char* name, const char16_t* value, bool cleanControls = true);
  void Bool(const char* name, bool value);
  void Int(const char* name, int32_t value);
  void Int64(const char* name, int64_t value);
  void Float(const char* name, double value);
  // As XMLHelper::AddDateTime.
  void DateTime(const char* name, int64_t seconds, bool localTime = false);
  // As the conditional adders: nothing for 0 / false / an empty text.
  void ConditionalInt(const char* name, int32_t value) {
    if (value != 0) Int(name, value);
  }
  void ConditionalBool(const char* name, bool value) {
    if (value) Bool(name, value);
  }

  std::string& Text() { return mOut; }

private:
  // An element with an already clean, escaped text value.
  void Value(const char* name, const char* text, size_t length);
  void StartValue(const char* name);
  void EndValue(const char* name, size_t valueStart);

  std::string& mOut;
  std::string mScratch;
};
