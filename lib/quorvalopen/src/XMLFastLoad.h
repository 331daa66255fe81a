// Private reader of quorvalopen: builds the tree of a simple, well-formed XML text directly,
// node for node what Mini-XML makes of it with opaque values, without Mini-XML's character
// by character reading. Simple means: elements without attributes, text, the five
// predefined entities and character references; nothing before the root and only white
// space after it.
#pragma once

#include <cstddef>

#include <mxml.h>

namespace xmlfast {

// The root element of `text`, caller frees; null when the text is not simple (the caller
// then reads it with Mini-XML). The text must have passed the scanner as clean.
mxml_node_t* Load(const char* text, size_t length);

}  // namespace xmlfast
