// Location records: the "Location" element of "Config", definitions and clients, the string
// lists inside it, the version texts of its system bounds, and the signatures that tell two
// locations apart. Pure functions over IndexedLocation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <mxml.h>

#include "core/IndexerTypes.h"

class LocationRecords {
public:
  // Reads the children of a "Location" element into `location` (nothing when node is null);
  // a user location written with 16-bit file kinds gets the newer kinds switched on.
  static void ReadLocationFromNode(mxml_node_t* node, IndexedLocation& location);
  // abbreviateHome: the path under the home folder is written as "~/…".
  static void WriteLocationToNode(mxml_node_t* node, const IndexedLocation& location,
                                  bool abbreviateHome);
  // Appends the texts of the `itemName` children of the `listName` child (of node itself
  // when listName is null); false when that list element is missing.
  static bool ReadStringArrayFromNode(mxml_node_t* node, const char* listName,
                                      const char* itemName, std::vector<std::u16string>& list);
  static void WriteStringArrayToNode(mxml_node_t* node, const char* listName,
                                     const char* itemName,
                                     const std::vector<std::u16string>& list);
  // "10.6.8" into three bytes; what is missing is 0 (99 for an upper bound).
  static void ParseVersion(const std::string& text, bool isUpperBound, uint8_t& major,
                           uint8_t& minor, uint8_t& bugfix);
  // A user location of one path (the form of "UpdatePath" and the crawl tests).
  static void LocationForPath(const std::u16string& path, uint32_t fileKinds,
                              int32_t invisibleFlags, bool onlyFileNames,
                              IndexedLocation& location);
  static void GetLocationSignatures(const IndexedLocation& location, std::u16string& signature);
  static bool IdenticalLocationSignatures(const IndexedLocation& a, const IndexedLocation& b);
};
