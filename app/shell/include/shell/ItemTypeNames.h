// ItemTypeNames: the shown names of the item types (PDF documents, Web pages, …): the entry of
// the strings table "Categories" under the key "!QVCategoryKind!Type!0!<type>!", else the
// English name. Shared by the search criteria, the categories and the index settings.
#pragma once

#include <QString>
#include <cstdint>

namespace ItemTypeNames {
QString titleForType(uint32_t type);
}  // namespace ItemTypeNames
