/*
 * Keeps an error as a list of levels, each a class code with three numbers and a name, and
 * converts other exceptions to that form. Both constructors go through AddLevel, which appends, so
 * index 0 is the level made first. FindLevel and LevelLines walk the list in that order, and
 * what() caches the printed text. FromCurrentException serves catch blocks and passes standard
 * exceptions to FromStdException.
 */
#include "toolbelt/HierarchicalException.h"

#include "toolbelt/ErrorClasses.h"

#include <any>
#include <cstdio>
#include <functional>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

// The top byte comes first: 0x496E6478 gives 0x49 at shift 24, then 0x6E, 0x64 and 0x78, which
// reads "Indx".
std::string ClassCodeText(uint32_t classCode) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[size_t(i)] = char((classCode >> (24 - 8 * i)) & 0xFF);
  return text;
}

HierarchicalException::HierarchicalException(uint32_t classCode, int32_t what, int32_t when,
                                             int32_t err, const char* name) {
  AddLevel(classCode, what, when, err, name);
}

HierarchicalException::HierarchicalException(uint32_t classCode, int32_t what, int32_t when,
                                             int32_t err, const std::string& name) {
  AddLevel(classCode, what, when, err, name.c_str());
}

HierarchicalException& HierarchicalException::AddLevel(uint32_t classCode, int32_t what,
                                                       int32_t when, int32_t err,
                                                       const char* name) {
  mLevels.push_back(Level{classCode, what, when, err, name ? name : ""});
  // The cached text is out of date now; a pointer from an earlier what() must not be used after
  // this.
  mWhat.clear();
  return *this;
}

// A 0 for what, when or err matches any value. The first match wins, and *index is written only
// when a level is found.
bool HierarchicalException::FindLevel(uint32_t classCode, int32_t what, int32_t when, int32_t err,
                                      int* index) const {
  for (size_t i = 0; i < mLevels.size(); ++i) {
    const Level& l = mLevels[i];
    if (l.classCode != classCode) continue;
    if (what != 0 && l.what != what) continue;
    if (when != 0 && l.when != when) continue;
    if (err != 0 && l.err != err) continue;
    if (index) *index = int(i);
    return true;
  }
  return false;
}

std::string HierarchicalException::LevelLines() const {
  std::string out;
  char line[160];
  for (const Level& l : mLevels) {
    snprintf(line, sizeof line, "    class=%s, what=%ld, when=%ld, err=%ld, name=",
             ClassCodeText(l.classCode).c_str(), long(l.what), long(l.when), long(l.err));
    out += line;
    out += l.name;
    out += '\n';
  }
  return out;
}

const char* HierarchicalException::what() const noexcept {
  if (mWhat.empty()) {
    // what() is noexcept, so a failed allocation must not leave it; mWhat stays empty and a later
    // call tries again.
    try {
      mWhat = "HierarchicalException\n" + LevelLines();
    } catch (...) {
      return "HierarchicalException";
    }
  }
  return mWhat.c_str();
}

// A cast also matches derived classes, so an unlisted type gets the code of its nearest listed
// base: std::filesystem::filesystem_error gives 20, std::bad_any_cast gives 2. Without a match the
// code is 8.
int32_t HierarchicalException::StdExceptionWhatCode(const std::exception& e) {
  // Most derived types first: ios_base::failure is a system_error, which is a runtime_error;
  // bad_array_new_length is a bad_alloc.
  if (dynamic_cast<const std::ios_base::failure*>(&e)) return 21;
  if (dynamic_cast<const std::system_error*>(&e)) return 20;
  if (dynamic_cast<const std::bad_array_new_length*>(&e)) return 26;
  if (dynamic_cast<const std::bad_alloc*>(&e)) return 1;
  if (dynamic_cast<const std::bad_cast*>(&e)) return 2;
  if (dynamic_cast<const std::bad_exception*>(&e)) return 3;
  if (dynamic_cast<const std::bad_typeid*>(&e)) return 4;
  if (dynamic_cast<const std::bad_weak_ptr*>(&e)) return 24;
  if (dynamic_cast<const std::bad_function_call*>(&e)) return 25;
  if (dynamic_cast<const std::invalid_argument*>(&e)) return 9;
  if (dynamic_cast<const std::domain_error*>(&e)) return 10;
  if (dynamic_cast<const std::length_error*>(&e)) return 11;
  if (dynamic_cast<const std::out_of_range*>(&e)) return 12;
  // Has to follow its four subclasses above, or an out_of_range would give 6 instead of 12.
  if (dynamic_cast<const std::logic_error*>(&e)) return 6;
  if (dynamic_cast<const std::range_error*>(&e)) return 15;
  if (dynamic_cast<const std::overflow_error*>(&e)) return 16;
  if (dynamic_cast<const std::underflow_error*>(&e)) return 17;
  if (dynamic_cast<const std::runtime_error*>(&e)) return 7;
  return 8;
}

HierarchicalException HierarchicalException::FromStdException(const std::exception& e) {
  if (auto* h = dynamic_cast<const HierarchicalException*>(&e)) return *h;
  return HierarchicalException(ConvertedErrors::kStdClass, StdExceptionWhatCode(e),
                               ConvertedErrors::kConvertedWhen, 0, e.what());
}

// Call it only while an exception is being handled: a bare throw with none active ends in
// std::terminate.
HierarchicalException HierarchicalException::FromCurrentException() {
  try {
    throw;
  } catch (const HierarchicalException& e) {
    return e;
  } catch (const std::exception& e) {
    return FromStdException(e);
  } catch (...) {
    return HierarchicalException(ConvertedErrors::kUnknownClass, ConvertedErrors::kUnknownWhat,
                                 ConvertedErrors::kConvertedWhen, 0);
  }
}
