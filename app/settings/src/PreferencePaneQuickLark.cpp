#include "settings/PreferencePaneQuickLark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>

#include "PaneControls.h"
#include "PreferencesStrings.h"
#include "TaggedPopup.h"
#include "bedrock/CPreferences.h"
#include "settings/QuickLark.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("PreferencesQuickLark", key); }
}  // namespace

PreferencePaneQuickLark::PreferencePaneQuickLark(Preferences* preferences) : PreferencePane(preferences) {
  mView = new QWidget;
  mView->setObjectName("PreferencesQuickLark");
  QVBoxLayout* layout = PaneControls::column(mView);
  mQuickLarkChk = PaneControls::checkBox(Tr("Show a quick search in the system tray"), mView);
  layout->addWidget(mQuickLarkChk);
  layout->addWidget(PaneControls::note(
      Tr("A small search field, opened from the tray icon or with the keys below, searches with Quorval Search."),
      mView));
  auto* keys = new QHBoxLayout;
  keys->addSpacing(22);
  // The modifier bits are those the index keeps; the Function key has no counterpart here.
  const QList<QPair<QString, int64_t>> boxes = {{Tr("Caps Lock"), 0x10000}, {Tr("Shift"), 0x20000},
                                                {Tr("Ctrl"), 0x40000},     {Tr("Alt"), 0x80000},
                                                {Tr("Meta"), 0x100000}};
  for (const auto& [title, bit] : boxes) {
    QCheckBox* box = PaneControls::checkBox(title, mView);
    keys->addWidget(box);
    mModifierBoxes.append({box, bit});
    connect(box, &QCheckBox::clicked, this, [this] { change(false); });
  }
  mModifierPopup = TaggedPopup::make(mView, Tr("Presses of the keys"),
                                     {{Tr("pressed twice"), 2}, {Tr("pressed three times"), 3}});
  keys->addWidget(mModifierPopup);
  keys->addStretch(1);
  layout->addLayout(keys);
  layout->addStretch(1);
  connect(mQuickLarkChk, &QCheckBox::clicked, this, [this] { change(true); });
  connect(mModifierPopup, &QComboBox::activated, this, [this] { change(false); });
}

void PreferencePaneQuickLark::load() {
  const CPreferences domain(QuickLark::kDomain);
  mEnabled = domain.GetBool(QuickLark::kEnabledKey).value_or(true);
  mModifierKeys = domain.GetInteger(QuickLark::kModifierKeysKey).value_or(QuickLark::kDefaultModifierKeys);
  mModifierKeysCount =
      domain.GetInteger(QuickLark::kModifierKeysCountKey).value_or(QuickLark::kDefaultModifierKeysCount);
  mQuickLarkChk->setChecked(mEnabled);
  for (const auto& [box, bit] : mModifierBoxes) box->setChecked((mModifierKeys & bit) != 0);
  TaggedPopup::selectTag(mModifierPopup, int(mModifierKeysCount));
  change(true);
}

void PreferencePaneQuickLark::change(bool fromMainBox) {
  mEnabled = mQuickLarkChk->isChecked();
  mModifierKeys = 0;
  for (const auto& [box, bit] : mModifierBoxes) {
    box->setEnabled(mEnabled);
    if (box->isChecked()) mModifierKeys += bit;
  }
  mModifierPopup->setEnabled(mEnabled);
  mModifierKeysCount = TaggedPopup::selectedTag(mModifierPopup);
  CPreferences domain(QuickLark::kDomain);
  domain.SetBool(QuickLark::kEnabledKey, mEnabled);
  domain.SetInteger(QuickLark::kModifierKeysKey, int32_t(mModifierKeys));
  domain.SetInteger(QuickLark::kModifierKeysCountKey, int32_t(mModifierKeysCount));
  domain.Synchronize();
  QuickLark::postPrefsUpdated();
  if (fromMainBox) QuickLark::updateQuickLarkStatus();
}
