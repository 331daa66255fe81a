// PdfOutlineReader: a Poppler document's outline copied into plain values (PdfOutline) that
// outlive the document. Stateless; slow for long outlines, so it runs on worker threads.
#pragma once

#include "preview/PdfOutline.h"

namespace Poppler {
class Document;
}

namespace PdfOutlineReader {
// The outline of `document` (empty when it has none).
PdfOutline read(const Poppler::Document& document);
}  // namespace PdfOutlineReader
