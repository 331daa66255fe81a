// HierarchicalException: the one error type of the worker programs and their libraries.
//
// An exception is a list of levels. The first level is where the fault arose; each layer
// that passes it on may append a level of its own (AddLevel), so that a log shows the whole
// road of the fault. A level is {class code, what, when, err, name}: the class code is a
// four-character code ("Indx", "thre", "NetC", …) stored as a 32-bit integer whose most
// significant byte is the first character; what/when/err are signed 32-bit numbers whose
// meaning belongs to the class.
//
// Value type: copyable, immutable apart from AddLevel; no thread rule beyond that of a value.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// The 32-bit class code of four characters, first character in the high byte: FourCC("thre").
constexpr uint32_t FourCC(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// The four characters of a class code, most significant byte first ("Indx").
std::string ClassCodeText(uint32_t classCode);

class HierarchicalException : public std::exception {
public:
  struct Level {
    uint32_t classCode = 0;
    int32_t what = 0;
    int32_t when = 0;
    int32_t err = 0;
    std::string name;
  };

  HierarchicalException(uint32_t classCode, int32_t what, int32_t when, int32_t err = 0,
                        const char* name = nullptr);
  HierarchicalException(uint32_t classCode, int32_t what, int32_t when, int32_t err,
                        const std::string& name);

  // Appends a level (the caller's view of the fault) after the existing ones.
  HierarchicalException& AddLevel(uint32_t classCode, int32_t what, int32_t when, int32_t err = 0,
                                  const char* name = nullptr);

  // True when some level has this class and matches what/when/err, where 0 matches any
  // number. The index of the first such level goes to *index when given.
  bool FindLevel(uint32_t classCode, int32_t what = 0, int32_t when = 0, int32_t err = 0,
                 int* index = nullptr) const;

  const std::vector<Level>& Levels() const { return mLevels; }
  int CountLevels() const { return int(mLevels.size()); }
  const Level& GetLevel(int index) const { return mLevels.at(size_t(index)); }
  const Level& First() const { return mLevels.front(); }

  // One line per level, first to last: "    class=%s, what=%ld, when=%ld, err=%ld, name=%s\n".
  std::string LevelLines() const;

  const char* what() const noexcept override;

  // Converts the exception being handled (call only inside a catch block) into a
  // HierarchicalException: a HierarchicalException is copied; a standard exception becomes
  // class "std " with the what code of its type, when 100 and its text as name; anything
  // else becomes class "uknw", what 100, when 100.
  static HierarchicalException FromCurrentException();
  // The same for a caught standard exception.
  static HierarchicalException FromStdException(const std::exception& e);
  // The what code of a standard exception's type ("std " class), 8 for unknown kinds.
  static int32_t StdExceptionWhatCode(const std::exception& e);

private:
  std::vector<Level> mLevels;
  mutable std::string mWhat;
};
