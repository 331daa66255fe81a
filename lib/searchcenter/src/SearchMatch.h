// SearchMatch: one found document of a search, as its indexer's "FoundDocuments" gave it,
// with the excerpt and Spotlight attributes asked for later.
#pragma once

#include <cstdint>
#include <string>

class SearchSource;

struct SearchMatch {
  SearchSource* source = nullptr;  // the index that found it
  int32_t sourceOrder = 0;         // the source's place among the search's sources
  uint64_t id = 0;
  float rank = 0.0f;
  std::string path;
  std::string title;
  std::string author;
  std::string displayName;
  std::string language;
  std::string tags;
  int64_t modified = 0;  // seconds since 1970
  int64_t created = 0;
  uint64_t size = 0;
  int32_t itemType = 0;
  int32_t label = 0;
  bool visible = true;
  bool hasExcerpt = false;
  std::string excerpt;  // pieces joined by "‖ↂ‖"
  bool excerptAsked = false;
  bool hasAttributes = false;
  std::string attributes;
  bool attributesAsked = false;

  // The name the name sort and the categories use: the display name, else the file name.
  std::string Name() const;
  std::string Extension() const;
  std::string Folder() const;
};
