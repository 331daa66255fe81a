/*
 * Decides which kind of preview a file gets, and whether a kind picked by the user is remembered
 * for its filename extension. previewTypeForFile looks the kind up in PreviewKinds;
 * changePreviewType either stores a pick there or marks it to outlast just the next lookup. Each
 * newly set kind passes through setPreviewType, which announces it with previewTypeChanged.
 */
#include "preview/PreviewKindChoice.h"

#include <QCoreApplication>

#include "preview/PreviewKinds.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
}  // namespace

void PreviewKindChoice::previewTypeForFile(const QString& path) {
  if (mPreviewTypeTemporary) {
    mPreviewTypeTemporary = false;  // a kind chosen for once serves exactly one preview
    return;
  }
  mPreviewExtension = PreviewKinds::extensionOf(path);
  setPreviewType(PreviewKinds::kindForExtension(mPreviewExtension));
}

void PreviewKindChoice::setPreviewType(int32_t kind) {
  mPreviewType = kind;
  emit previewTypeChanged(kind);
}

void PreviewKindChoice::setPreviewTypeForOnce(int32_t kind) {
  mPreviewTypeTemporary = true;
  setPreviewType(kind);
}

void PreviewKindChoice::changePreviewType(int32_t kind, bool temporarily) {
  if (temporarily) {
    setPreviewTypeForOnce(kind);
    return;
  }
  const QString extension = mPreviewExtension.isEmpty() ? Tr("<none>") : Tr(".%1").arg(mPreviewExtension);
  const QString details =
      Tr("The kind of preview you select will be used by default for other files with the same filename "
         "extension (%1).\n\nPress the Alt key when you want to switch the preview kind just once (or Alt-click "
         "a file in the result list to view it as plain text, just once).\n\nNote that found words won’t be "
         "highlighted or navigable if you choose “Quick Preview” or “File Thumbnail”.")
          .arg(extension);
  const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
      Tr("Please note that changing preview type is persistent"), details, LocalizableTr::tr("OK"),
      Tr("Just this Once"), QString(), QString(), -1, "changingPreviewFileTypePersistant");
  // The second button is “Just this Once” and leaves the stored table alone; every other answer
  // goes on to store the kind.
  if (answer == Alert::SecondButton) {
    setPreviewTypeForOnce(kind);
    return;
  }
  // The table is written before the signal goes out, so a listener that looks the extension up
  // already finds the new kind.
  PreviewKinds::storeKindForExtension(mPreviewExtension, kind);
  setPreviewType(kind);
}
