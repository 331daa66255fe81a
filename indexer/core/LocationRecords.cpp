// Location records: the "Location" element, string lists, version texts, signatures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include <mxml.h>

#include "core/IndexerPaths.h"
#include "core/LocationRecords.h"
#include "bedrock/CUTFConverter.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

// These marks join the parts of a signature. Counts in IndexInfo are matched by that text, so with
// another mark the counts kept under an older signature would no longer find their location.
constexpr char16_t kSignatureSeparator = u'\u2016';      // ‖
constexpr char16_t kInsideFolderPatternMark = u'\u254E';  // ╎
constexpr char16_t kFilePatternMark = u'\u256C';          // ╬
constexpr char16_t kIgnoredFolderMark = u'\u2560';        // ╠

// Keeps the low eight bits, so a version part above 255 wraps: 300 becomes 44.
uint8_t LowByte(long value) { return static_cast<uint8_t>(value & 0xFF); }

// Lower-case hex without prefix or leading zeros: 0xFFF9FFFF gives "fff9ffff" and 2 gives "2". The
// text becomes part of signatures, so its form has to stay the same.
std::u16string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return CUTFConverter::ToUTF16(text);
}

// The longest result, "255.255.255", takes 12 bytes with its terminator and fits the buffer.
// ParseVersion reads this form back.
std::string VersionText(const uint8_t version[3]) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d", version[0], version[1], version[2]);
  return text;
}

// Equal when both are empty or both write the same XML text.
bool SameTree(const XMLNode& a, const XMLNode& b) {
  // At least one side is null here, so the pointers match only when both are. Past this line both
  // trees exist and can be written out.
  if (!a.Get() || !b.Get()) return a.Get() == b.Get();
  return XMLHelper::SaveXMLText(a.Get(), false) == XMLHelper::SaveXMLText(b.Get(), false);
}

}  // namespace

// Compares every field, including those a signature leaves out, such as Enabled and the system
// bounds. A field added to IndexedLocation has to be added here too, or a change to it goes
// unnoticed. The lists are compared in order, so the same patterns in another order make two
// locations unequal.
bool IndexedLocation::operator==(const IndexedLocation& o) const {
  return Enabled == o.Enabled && SortOrder == o.SortOrder && QVDefID == o.QVDefID &&
         Version == o.Version && CustomLocationVersion == o.CustomLocationVersion &&
         std::equal(MinOS, MinOS + 3, o.MinOS) && std::equal(MaxOS, MaxOS + 3, o.MaxOS) &&
         SameTree(Languages, o.Languages) && IconPath == o.IconPath && Path == o.Path &&
         OnlyIndexInsideFolderPatterns == o.OnlyIndexInsideFolderPatterns &&
         OnlyIndexFilePatterns == o.OnlyIndexFilePatterns && IgnoredFolders == o.IgnoredFolders &&
         FileTypes == o.FileTypes && LastIndexedFileTypes == o.LastIndexedFileTypes &&
         IndexInvisibleFlags == o.IndexInvisibleFlags &&
         OnlyIndexFilenameWhenIndexingContent == o.OnlyIndexFilenameWhenIndexingContent;
}

// Fills a location that may already hold older values, which is why many fields are emptied or
// preset before they are read. The order matters: QVDefID and CustomLocationVersion must be known
// before the file kinds, because the upgrade of old kinds depends on both.
void LocationRecords::ReadLocationFromNode(mxml_node_t* node, IndexedLocation& location) {
  if (!node) return;
  XMLHelper::GetBool(node, QP::locationEnabled, location.Enabled);
  XMLHelper::GetString(node, QP::locationSortOrder, location.SortOrder);
  XMLHelper::GetString(node, QP::locationQVDefID, location.QVDefID);
  XMLHelper::GetInt(node, QP::locationVersion, location.Version);

  // A missing lower bound becomes 0.0.0 and a missing upper bound 99.99.99. A partly written upper
  // bound is filled up by ParseVersion, so "10" reads as 10.99.99.
  std::string version;
  if (XMLHelper::GetString(node, QP::locationMinOS, version)) {
    ParseVersion(version, false, location.MinOS[0], location.MinOS[1], location.MinOS[2]);
  } else {
    location.MinOS[0] = location.MinOS[1] = location.MinOS[2] = 0;
  }
  version.clear();
  if (XMLHelper::GetString(node, QP::locationMaxOS, version)) {
    ParseVersion(version, true, location.MaxOS[0], location.MaxOS[1], location.MaxOS[2]);
  } else {
    location.MaxOS[0] = location.MaxOS[1] = location.MaxOS[2] = 99;
  }

  if (mxml_node_t* languages = XMLHelper::GetElement(node, QP::locationLanguages)) {
    location.Languages.Reset(languages);
    // SameTree compares the written text of two trees, so stray white space left in here would
    // make two like locations unequal.
    XMLHelper::CleanupWhiteSpace(location.Languages.Get());
  } else {
    // Without the reset, a reused location would keep the languages of the one read before.
    location.Languages.Reset();
  }
  XMLHelper::GetString(node, QP::locationIconPath, location.IconPath);

  std::u16string path;
  XMLHelper::GetString(node, QP::locationPath, path);
  // Turns the "~/" form that WriteLocationToNode can produce back into a full path. Signatures
  // contain Path, so both sides of a comparison need the same form.
  location.Path = IndexerPaths::ExpandHome(path);

  // ReadStringArrayFromNode appends, and leaves the list alone when its element is missing.
  // Without these calls old patterns would survive or pile up.
  location.OnlyIndexInsideFolderPatterns.clear();
  location.OnlyIndexFilePatterns.clear();
  location.IgnoredFolders.clear();
  ReadStringArrayFromNode(node, QP::locationOnlyIndexInsideFolderPatterns, QP::locationPattern,
                          location.OnlyIndexInsideFolderPatterns);
  ReadStringArrayFromNode(node, QP::locationOnlyIndexFilePatterns, QP::locationPattern,
                          location.OnlyIndexFilePatterns);
  ReadStringArrayFromNode(node, QP::locationIgnoredFolders, QP::locationIgnoredFolder,
                          location.IgnoredFolders);

  XMLHelper::GetInt(node, QP::locationCustomLocationVersion, location.CustomLocationVersion);

  // File kinds: a user location written with 16-bit kinds gets the newer kinds switched on,
  // except the two (bits 17 and 18) that must stay off until the user asks for them.
  uint32_t kinds = 0xFFFFFFFF;
  // All bits are set beforehand and stand when the element is missing. Example for a user location
  // of version 0: 0x00FF is below 0x10000 and becomes 0xFFFF00FF here, then 0xFFF900FF in the next
  // step. A location with a QVDefID keeps its value as written.
  if (XMLHelper::GetUInt(node, QP::locationFileTypes, kinds)) {
    if (kinds < 0x10000 && location.CustomLocationVersion == 0 && location.QVDefID.empty()) {
      kinds |= 0xFFFF0000;
    }
  }
  location.FileTypes = kinds;
  // Clears bits 17 and 18 once and marks the location as current. When version 1 is read back
  // later, this step is skipped, so a user who has switched those kinds on since then keeps them.
  if (location.CustomLocationVersion <= 0 && location.QVDefID.empty()) {
    location.FileTypes = kinds & 0xFFF9FFFF;
    location.CustomLocationVersion = 1;
  }
  // Preset from the corrected kinds, so a location without this element counts as indexed with its
  // present kinds. It has to follow the upgrade above, or the two values would differ for no
  // reason.
  location.LastIndexedFileTypes = location.FileTypes;
  XMLHelper::GetUInt(node, QP::locationLastIndexedFileTypes, location.LastIndexedFileTypes);

  int32_t flags = 0;
  // The flags element wins. Only without it does the yes/no element decide: true gives 31, false
  // or missing gives 2.
  if (XMLHelper::GetInt(node, QP::locationIndexInvisibleFlags, flags)) {
    location.IndexInvisibleFlags = flags;
  } else {
    bool invisible = false;
    location.IndexInvisibleFlags =
        XMLHelper::GetBool(node, QP::locationIndexInvisibleFiles, invisible) && invisible ? 31 : 2;
  }
  // Preset so that a missing element means false and not the value of an earlier read.
  location.OnlyIndexFilenameWhenIndexingContent = false;
  XMLHelper::GetBool(node, QP::locationOnlyIndexFilenameWhenIndexingContent,
                     location.OnlyIndexFilenameWhenIndexingContent);
}

// Writes the children that ReadLocationFromNode reads. Values go out as they are held, so
// FileTypes is already the upgraded value if the location came from the reader.
void LocationRecords::WriteLocationToNode(mxml_node_t* node, const IndexedLocation& location,
                                          bool abbreviateHome) {
  XMLHelper::SetBool(node, QP::locationEnabled, location.Enabled);
  XMLHelper::AddString(node, QP::locationSortOrder, location.SortOrder, true);
  XMLHelper::AddString(node, QP::locationQVDefID, location.QVDefID, true);
  XMLHelper::AddInt(node, QP::locationVersion, location.Version);
  XMLHelper::AddString(node, QP::locationMinOS, VersionText(location.MinOS), true);
  XMLHelper::AddString(node, QP::locationMaxOS, VersionText(location.MaxOS), true);
  // The copy goes under the node while the location keeps its own tree. With no tree nothing is
  // written, and the reader then empties Languages again.
  if (location.Languages.Get()) {
    XMLHelper::DuplicateTree(location.Languages.Get(), node);
  }
  XMLHelper::AddString(node, QP::locationIconPath, location.IconPath, true);
  XMLHelper::AddString(node, QP::locationPath,
                       abbreviateHome ? IndexerPaths::AbbreviateHome(location.Path) : location.Path,
                       true);
  WriteStringArrayToNode(node, QP::locationOnlyIndexInsideFolderPatterns, QP::locationPattern,
                         location.OnlyIndexInsideFolderPatterns);
  WriteStringArrayToNode(node, QP::locationOnlyIndexFilePatterns, QP::locationPattern,
                         location.OnlyIndexFilePatterns);
  WriteStringArrayToNode(node, QP::locationIgnoredFolders, QP::locationIgnoredFolder,
                         location.IgnoredFolders);
  XMLHelper::AddUInt(node, QP::locationFileTypes, location.FileTypes);
  XMLHelper::AddUInt(node, QP::locationLastIndexedFileTypes, location.LastIndexedFileTypes);
  XMLHelper::AddInt(node, QP::locationIndexInvisibleFlags, location.IndexInvisibleFlags);
  // Written beside the flags for readers that know only the yes/no element. The bit of value 2
  // does not count: 31 gives true, while 2 and 0 give false, which agrees with the reader's
  // fallback of 31 or 2.
  XMLHelper::AddBool(node, QP::locationIndexInvisibleFiles,
                     (location.IndexInvisibleFlags & ~2) != 0);
  XMLHelper::AddBool(node, QP::locationOnlyIndexFilenameWhenIndexingContent,
                     location.OnlyIndexFilenameWhenIndexingContent);
  XMLHelper::AddConditionalInt(node, QP::locationCustomLocationVersion,
                               location.CustomLocationVersion);
}

// Looks at direct children only and keeps their order and duplicates. The list is not cleared
// first, so a caller that wants just the new items has to do that.
bool LocationRecords::ReadStringArrayFromNode(mxml_node_t* node, const char* listName,
                                              const char* itemName,
                                              std::vector<std::u16string>& list) {
  mxml_node_t* parent = node;
  if (listName) {
    parent = IndexerPaths::FirstChildElement(node, listName);
    if (!parent) return false;
  }
  for (mxml_node_t* child = mxmlGetFirstChild(parent); child; child = mxmlGetNextSibling(child)) {
    // Text between the elements, such as line breaks, also forms child nodes and is passed over.
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    const char* name = mxmlGetElement(child);
    if (!name || std::string(name) != itemName) continue;
    std::u16string text;
    // The null name asks for the text of the child itself. An item without text still adds an
    // entry, an empty string.
    XMLHelper::GetString(child, nullptr, text);
    list.push_back(text);
  }
  return true;
}

// The list element is added even for an empty list, so reading it back returns true with no items,
// unlike a list that was never written.
void LocationRecords::WriteStringArrayToNode(mxml_node_t* node, const char* listName,
                                             const char* itemName,
                                             const std::vector<std::u16string>& list) {
  mxml_node_t* parent = listName ? XMLHelper::AddElement(node, listName) : node;
  for (const auto& item : list) XMLHelper::AddString(parent, itemName, item, true);
}

// Parts not written keep the start value: "10.6" gives 10.6.0 as a lower bound and 10.6.99 as an
// upper one. Empty text gives 0.0.0 or 99.99.99.
void LocationRecords::ParseVersion(const std::string& text, bool isUpperBound,
                                   uint8_t& major, uint8_t& minor, uint8_t& bugfix) {
  const uint8_t start = isUpperBound ? 99 : 0;
  major = minor = bugfix = start;
  if (text.empty()) return;
  const char* s = text.c_str();
  const char* firstDot = std::strchr(s, '.');
  if (!firstDot) {
    major = LowByte(std::strtol(s, nullptr, 10));
    return;
  }
  // strtol stops at the first character that is not part of the number, here the dot, so each call
  // reads just its own part of the text.
  major = LowByte(std::strtol(s, nullptr, 10));
  const char* secondDot = std::strchr(firstDot + 1, '.');
  minor = LowByte(std::strtol(firstDot + 1, nullptr, 10));
  if (secondDot) bugfix = LowByte(std::strtol(secondDot + 1, nullptr, 10));
}

// QVDefID stays empty, which makes this a user location: its signature is the separator and the
// path, whatever kinds and flags are passed in. LastIndexedFileTypes is 0, so no kind counts as
// indexed yet.
void LocationRecords::LocationForPath(const std::u16string& path, uint32_t fileKinds,
                                      int32_t invisibleFlags, bool onlyFileNames,
                                      IndexedLocation& location) {
  location.Enabled = true;
  location.SortOrder.clear();
  location.QVDefID.clear();
  location.IconPath.clear();
  location.Version = 0;
  location.CustomLocationVersion = 0;
  for (int i = 0; i < 3; ++i) location.MinOS[i] = location.MaxOS[i] = 0;
  location.Path = path;
  location.OnlyIndexInsideFolderPatterns.clear();
  location.OnlyIndexFilePatterns.clear();
  location.IgnoredFolders.clear();
  location.FileTypes = fileKinds;
  location.LastIndexedFileTypes = 0;
  location.IndexInvisibleFlags = invisibleFlags;
  location.OnlyIndexFilenameWhenIndexingContent = onlyFileNames;
}

// Builds the text that identifies a location, in three depths. A user location gives "‖" and its
// path, a definition adds its patterns and ignored folders, and a definition other than the home
// folder also adds kinds, flags and the names-only setting.
void LocationRecords::GetLocationSignatures(const IndexedLocation& location,
                                            std::u16string& signature) {
  signature = CUTFConverter::ToUTF16(location.QVDefID);
  signature += kSignatureSeparator;
  signature += location.Path;
  // For a user location, changed patterns or kinds therefore leave the signature as it was, and
  // its counts still match.
  if (location.QVDefID.empty()) return;
  // Each list has its own mark, so a pattern moved from one list to another changes the signature.
  for (const auto& item : location.OnlyIndexInsideFolderPatterns) {
    signature += kInsideFolderPatternMark;
    signature += item;
  }
  for (const auto& item : location.OnlyIndexFilePatterns) {
    signature += kFilePatternMark;
    signature += item;
  }
  for (const auto& item : location.IgnoredFolders) {
    signature += kIgnoredFolderMark;
    signature += item;
  }
  // The home folder stops before the settings, so switching file kinds there keeps its signature.
  if (location.QVDefID == "com.apple.homefolder") return;
  // With kinds 0xFFF9FFFF, flags 2 and the setting off, the tail is "‖fff9ffff‖2‖0".
  signature += kSignatureSeparator;
  signature += Hex(location.FileTypes);
  signature += kSignatureSeparator;
  signature += Hex(static_cast<uint32_t>(location.IndexInvisibleFlags));
  signature += kSignatureSeparator;
  signature += location.OnlyIndexFilenameWhenIndexingContent ? u'1' : u'0';
}

// Looser than operator==: two locations that differ only in Enabled, icon or system bounds are
// identical here. The texts are compared exactly, so paths that differ in case are different.
bool LocationRecords::IdenticalLocationSignatures(const IndexedLocation& a,
                                                  const IndexedLocation& b) {
  std::u16string first, second;
  GetLocationSignatures(a, first);
  GetLocationSignatures(b, second);
  return first == second;
}
