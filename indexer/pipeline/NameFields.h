// NameFields: the searchable texts made from a document's path (its file name with the
// parts of its words, its container name), and the separator between the values of a
// multi-valued text field ("‖ↂ‖"), shared by every part of the indexer that builds or cuts
// such texts. Pure text work on UTF-16 code units.
#pragma once

#include <string>

inline constexpr char16_t sMetadataSeparator[] = u"\u2016\u2182\u2016";

class NameFields {
public:
  // The container name modes of the preferences ("UseRelativePathForParentFolder",
  // "UseFullPathForParentFolder"); both off keeps the split's folder name.
  void SetParentFolderModes(bool relativeMode, bool fullMode) {
    mRelativeMode = relativeMode;
    mFullMode = fullMode;
  }

  static char16_t PathSeparatorOf(const std::u16string& path);
  static void RecomposeKoreanHangulSyllablesFromJamos(std::u16string& text);
  static void ExtractFileNameAndContainerName(const std::u16string& path,
                                              std::u16string& fileName,
                                              std::u16string& containerName,
                                              char16_t separator);
  // The container name of the preference modes (relative to the location, full parent
  // path, or the split's folder name left as it is).
  static void ContainerNameForMode(const std::u16string& path,
                                   const std::u16string& locationPath, char16_t separator,
                                   bool relativeMode, bool fullMode,
                                   std::u16string& containerName);
  // ContainerNameForMode in the modes of the preferences.
  void ContainerNameForPath(const std::u16string& path, const std::u16string& locationPath,
                            char16_t separator, std::u16string& containerName) const;

private:
  bool mRelativeMode = false;
  bool mFullMode = false;
};
