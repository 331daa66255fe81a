/*
 * Edits the quick search's switch, modifier keys and press count, and tells the helper of a change
 * only after it has been written. load() puts the stored values into the controls; from then on
 * each click goes through change(), which rereads the controls and stores all three values
 * together. Two flags, mHelperToTell and mStartOrStopWanted, hold the pending notices until
 * onWritten() sees a successful write with no further changes waiting.
 */
#include "settings/PreferencePaneQuickLark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>

#include "PaneControls.h"
#include "PreferencesStrings.h"
#include "TaggedPopup.h"
#include "settings/QuickLark.h"
#include "toolkit/UserDefaultsWriter.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("PreferencesQuickLark", key); }
}  // namespace

PreferencePaneQuickLark::PreferencePaneQuickLark(Preferences* preferences)
    : PreferencePane(preferences), mDefaults(QuickLark::kDomain) {
  // Must precede load(), which reads these three keys without any fallback of its own.
  mDefaults.registerDefaults({{QuickLark::kEnabledKey, CPropertyList::Bool(true)},
                              {QuickLark::kModifierKeysKey, CPropertyList::Integer(QuickLark::kDefaultModifierKeys)},
                              {QuickLark::kModifierKeysCountKey,
                               CPropertyList::Integer(QuickLark::kDefaultModifierKeysCount)}});
  connect(&mDefaults.writer(), &UserDefaultsWriter::written, this, &PreferencePaneQuickLark::onWritten);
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
    // Pairing each box with its bit lets load() and change() convert between mask and ticks from
    // the same list.
    mModifierBoxes.append({box, bit});
    // Unlike toggled, clicked is not sent by setChecked(), so load() can set the boxes one after
    // another without storing a half-filled state. The popup's activated signal likewise comes
    // only from the user.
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
  mEnabled = mDefaults.boolForKey(QuickLark::kEnabledKey);
  mModifierKeys = mDefaults.integerForKey(QuickLark::kModifierKeysKey);
  mModifierKeysCount = mDefaults.integerForKey(QuickLark::kModifierKeysCountKey);
  mQuickLarkChk->setChecked(mEnabled);
  // A stored mask of 0x60000, for example, ticks Shift (0x20000) and Ctrl (0x40000).
  for (const auto& [box, bit] : mModifierBoxes) box->setChecked((mModifierKeys & bit) != 0);
  TaggedPopup::selectTag(mModifierPopup, int(mModifierKeysCount));
  // Sets the enabled state of the key controls, but also stores the loaded values again and marks
  // the helper for a start or stop, even though the user has changed nothing yet.
  change(true);
}

void PreferencePaneQuickLark::change(bool fromMainBox) {
  mEnabled = mQuickLarkChk->isChecked();
  mModifierKeys = 0;
  for (const auto& [box, bit] : mModifierBoxes) {
    // Disabled boxes keep their ticks, so the chosen keys are still stored while the quick search
    // is off.
    box->setEnabled(mEnabled);
    // The bits are distinct and each is added at most once, so the sum equals a bitwise OR: Shift
    // and Alt give 0xA0000. A stored bit that has no box is lost here.
    if (box->isChecked()) mModifierKeys += bit;
  }
  mModifierPopup->setEnabled(mEnabled);
  mModifierKeysCount = TaggedPopup::selectedTag(mModifierPopup);
  // The helper reads the file: it hears of the change once the write has landed.
  mDefaults.setBool(QuickLark::kEnabledKey, mEnabled);
  // The narrowing loses nothing, as all five boxes together come to 0x1F0000.
  mDefaults.setInteger(QuickLark::kModifierKeysKey, int32_t(mModifierKeys));
  mDefaults.setInteger(QuickLark::kModifierKeysCountKey, int32_t(mModifierKeysCount));
  mHelperToTell = true;
  // Accumulates with OR, so that a click on a key box before the write lands does not cancel a
  // start or stop already asked for.
  mStartOrStopWanted |= fromMainBox;
}

void PreferencePaneQuickLark::onWritten(bool succeeded) {
  // A failed write keeps the changes for the next one, and changes made since it began come
  // with a write of their own: the helper is told once the file holds them all.
  if (!succeeded || !mHelperToTell || mDefaults.writer().hasChangesToWrite()) return;
  mHelperToTell = false;
  QuickLark::postPrefsUpdated();
  if (!mStartOrStopWanted) return;
  mStartOrStopWanted = false;
  // Uses the latest state, so switching on and off again before the write finishes leads to a
  // single call with false.
  QuickLark::updateQuickLarkStatus(mEnabled);
}
