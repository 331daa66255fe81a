// The insides of a QuorvalPreparedDocument, for the engine's source files.
#pragma once

#include "lexon/QuorvalPreparedDocument.h"

#include <xapian.h>

#include <cstdint>

struct QuorvalPreparedDocument::Terms {
  Xapian::Document doc;  // the words of the prepared fields, with positions
  uint32_t fields = 0;   // bit f: field f is in
};
