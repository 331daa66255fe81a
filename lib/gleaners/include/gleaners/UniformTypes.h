// UniformTypes: the one table of file kinds of this library: lower-case extension →
// uniform type identifier and item type, with the conformance of the identifiers.
//
// Immutable data; every function is safe for concurrent access and throws nothing but
// std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gleaners/QVItemType.h"

// The uniform type identifier of a file with this lower-case extension (no dot), type and
// creator codes (0: none) and folder flag. An extension of the table gives its identifier; a
// folder "public.folder" (or a package kind); an extension that the shared MIME database
// knows as text its text identifier (SharedMimeTypes::IdentifierForKind); a file of type
// 'TEXT' without a known extension "public.plain-text"; anything else a "dyn." identifier
// made from the extension and codes.
std::string GetUTIForAttributes(const std::u16string& lowerExtension, uint32_t type,
                                uint32_t creator, bool isFolder);

// True when `uti` is `parent` or descends from it ("public.c-source" conforms to
// "public.plain-text", "public.text" and "public.data").
bool UTIConformsTo(const std::string& uti, const std::string& parent);

// `uti` followed by every identifier it conforms to, nearest first ("public.c-source",
// "public.source-code", "public.plain-text", "public.text", "public.data", "public.item").
std::vector<std::string> UTIConformanceTree(const std::string& uti);

// The item type of a lower-case extension (no dot); kQVItemTypeOther when it is unknown.
QVItemType ItemTypeForExtension(const std::u16string& lowerExtension);

// True when folders with this lower-case extension are packages (opaque documents).
bool IsPackageExtension(const std::u16string& lowerExtension);
