// SearchTab: the preview kind of its preview, as the toolbar shows and changes it.
#include "search/ResultPreview.h"
#include "search/SearchTab.h"
#include "shell/SearchCenterController.h"

namespace {
constexpr int32_t kAltKeyCode = 58;
}

void SearchTab::updatePreviewType(int32_t kind) {
  mPreviewType = kind;
  emit selectionFlagsChanged();  // the window revalidates its toolbar
}

void SearchTab::changePreviewType(int kind) {
  if (mPreview) mPreview->changePreviewType(kind, SearchCenterController::keyIsDown(kAltKeyCode));
}
