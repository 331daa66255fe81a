/*
 * Makes viewers through a registered function, and gives null while none is set.
 */
#include "search/QuickPreviewViewer.h"

namespace {
QuickPreviewViewer::Maker sMaker = nullptr;
}  // namespace

void QuickPreviewViewer::setMaker(Maker maker) { sMaker = maker; }

QuickPreviewViewer* QuickPreviewViewer::make(QWidget* parent) { return sMaker ? sMaker(parent) : nullptr; }
