/*
 * Reads a path's extended attributes: the names, one value's bytes, or a value parsed as a
 * property list. Names and values are each asked for twice, first for the size and then for the
 * data, and the attributes may change in between.
 */
#include "ExtendedAttributes.h"

#include <sys/xattr.h>

#include "gleaners/PropertyListReader.h"

void GetExtendedAttributes(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  ssize_t size = llistxattr(path.c_str(), nullptr, 0);
  if (size < 1) return;
  std::string buffer(size_t(size), '\0');
  ssize_t got = llistxattr(path.c_str(), buffer.data(), buffer.size());
  if (got < 1) return;
  // The split uses what the second call delivered.
  size_t start = 0, end = size_t(got);
  // The bytes "a\0bc\0" give got = 5 and the names "a" and "bc".
  while (start < end) {
    size_t nul = buffer.find('\0', start);
    if (nul == std::string::npos || nul > end) nul = end;
    if (nul > start) names.push_back(buffer.substr(start, nul - start));
    start = nul + 1;
  }
}

std::optional<std::string> CopyExtendedAttribute(const std::string& path, const char* name) {
  ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
  if (size < 1) return std::nullopt;
  std::string value(size_t(size), '\0');
  ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
  // A value whose length changed since the size was asked gives no result, like an empty one.
  if (got != size) return std::nullopt;
  return value;
}

std::optional<CPropertyList> CopyExtendedAttributePlist(const std::string& path, const char* name) {
  std::optional<std::string> bytes = CopyExtendedAttribute(path, name);
  if (!bytes) return std::nullopt;
  return PropertyListReader::Parse(*bytes);
}
