// Private reader of quorvalopen: builds the tree of the plain XML that the system's own peers
// write (elements, quoted attributes, text, the five XML entities and character references)
// in one pass, where Mini-XML reads a character at a time through a callback. The tree is the
// one Mini-XML makes of the same text with opaque values (one opaque node per text run, white
// space included, entities decoded).
#pragma once

#include <cstddef>

#include <mxml.h>

namespace xmlfast {

// The root element of `text` (caller frees), or null when the text is outside that subset
// (markup, named entities beyond the five, a carriage return, blanks inside a close tag,
// duplicate attributes, invalid characters, deeper than the scanner's limit, anything not
// well-formed): the caller then takes the general path, which decides.
mxml_node_t* Load(const char* text, size_t length);

// The general path of XMLHelper::LoadXMLText (scanner check, then Mini-XML), which the fast
// one must agree with wherever it answers.
mxml_node_t* LoadGeneral(const char* text, size_t length);

}  // namespace xmlfast
