// PreferencePaneViewing: what the result lists do on a double-click, a middle-click, Return,
// Ctrl+Return and the space bar; the preview's scroll bar; whether documents open in tabs of
// a preview window; the font sizes of the sidebar and the result lists (written at once,
// "FontSizeChanged"). Applying stores the rest and posts "AlwaysShowPreviewScrollbarChanged".
#pragma once

#include "settings/PreferencePane.h"

class QCheckBox;
class QComboBox;

class PreferencePaneViewing : public PreferencePane {
  Q_OBJECT
public:
  // The result actions, as the search tab runs them.
  enum ResultAction { kOpen = 0, kShowInFolder = 1, kOpenInPreviewWindow = 2, kQuickPreview = 3 };

  explicit PreferencePaneViewing(Preferences* preferences);

  void load() override;
  void applyChanges() override;
  // Stores both font sizes and tells the windows.
  void changeFontSize();

  QComboBox* doubleClickPopup() const { return mDoubleClickBtn; }
  QComboBox* sidebarFontSizePopup() const { return mSidebarFontSizePopup; }
  QComboBox* listFontSizePopup() const { return mListFontSizePopup; }

private:
  QComboBox* mDoubleClickBtn = nullptr;
  QComboBox* mMiddleClickBtn = nullptr;
  QComboBox* mEnterBtn = nullptr;
  QComboBox* mCommandEnterBtn = nullptr;
  QComboBox* mSpaceBtn = nullptr;
  QCheckBox* mAlwaysShowScrollbarsBtn = nullptr;
  QComboBox* mOpenInTabsBtn = nullptr;
  QCheckBox* mReverseOnControlKeyBtn = nullptr;
  QComboBox* mSidebarFontSizePopup = nullptr;
  QComboBox* mListFontSizePopup = nullptr;
};
