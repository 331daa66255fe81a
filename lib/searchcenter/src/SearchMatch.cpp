/*
 * Derives a match's name, extension and folder by the last slash and dot: "/docs/a.tar.gz" gives
 * "a.tar.gz", "gz" and "/docs".
 */
#include "SearchMatch.h"

std::string SearchMatch::Name() const {
  if (!displayName.empty()) return displayName;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SearchMatch::Extension() const {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // In "/home/.profile" the slash is at 5 and the dot at 6, below 7, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash + 2)) return {};
  return path.substr(dot + 1);
}

std::string SearchMatch::Folder() const {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}
