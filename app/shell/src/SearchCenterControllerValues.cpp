// SearchCenterController: the held modifiers, the sources' names and the thumbnail popover's
// switch.
#include <QCoreApplication>
#include <QGuiApplication>

#include "shell/SearchCenterController.h"
#include "toolkit/UserDefaults.h"

bool SearchCenterController::keyIsDown(int32_t keyCode) {
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  switch (keyCode) {
    case 55:
      return held & Qt::ControlModifier;
    case 56:
      return held & Qt::ShiftModifier;
    case 57:
      return false;  // Caps Lock is a lock state, not a held modifier, for Qt
    case 58:
      return held & Qt::AltModifier;
    case 59:
      return held & Qt::MetaModifier;
    default:
      return false;
  }
}

QString SearchCenterController::localizedSourceName(const char* name) {
  // The English entries of the table "SearchSources" (the keys are not meant to be shown).
  static const struct {
    const char* key;
    const char* english;
  } sEnglish[] = {
      {kQVLocalIndexName, QT_TRANSLATE_NOOP("SearchSources", "Indexed Files")},
      {kQVLocalServerName, QT_TRANSLATE_NOOP("SearchSources", "This Computer")},
  };
  const QString key = QString::fromUtf8(name ? name : "");
  const QString translated = QCoreApplication::translate("SearchSources", name ? name : "");
  if (translated != key) return translated;
  for (const auto& entry : sEnglish) {
    if (key == entry.key) return QCoreApplication::translate("SearchSources", entry.english);
  }
  return key;
}

void SearchCenterController::setShowThumbnailPopover(bool show) {
  mShowThumbnailPopover = show;
  UserDefaults::standardUserDefaults().setBool("ShowThumbnailPopover", show);
}
