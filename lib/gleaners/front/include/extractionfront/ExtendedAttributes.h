// ExtendedAttributes: reading a file's extended attributes (the "user." name space holds
// what users and programs attach to files).
//
// Stateless; safe for concurrent access. Nothing here throws: an attribute that cannot be
// listed, read or parsed simply is not there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bedrock/CPropertyList.h"

class FileSpecCachedInfo;

// Replaces `names` with the attribute names of the item at the UTF-8 `path`, in the order
// the file system lists them. A symbolic link is not followed.
void GetExtendedAttributes(const std::string& path, std::vector<std::string>& names);
// The same for `file`: the names listed with its facts when they were, else asked relative
// to the folder its facts were read in when there is one (one name to look up instead of
// the whole path).
void GetExtendedAttributes(const FileSpecCachedInfo& file, std::vector<std::string>& names);

// The bytes of the attribute `name` of the item at `path` (a symbolic link is followed);
// nullopt when it is missing, empty or changes size while being read.
std::optional<std::string> CopyExtendedAttribute(const std::string& path, const char* name);

// The attribute's value parsed as a property list (binary or XML); nullopt when missing or
// not a property list.
std::optional<CPropertyList> CopyExtendedAttributePlist(const std::string& path, const char* name);
