// QVSearchCenterEngine: the whole interface of libQVSearchCenterEngine, the application's only
// way to an indexer. Start here: QVTypes.h (conventions, handles, codes, records), then
// QVSearchCenter.h (the center, the local indexer, sources and logins), QVSearch.h (searches,
// matches, categories, bookmarks), QVCollections.h (command results, index and server
// settings, a server's files), EngineErrors.h (the error class).
#pragma once

#include "searchcenter/EngineErrors.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"
#include "searchcenter/QVTypes.h"
