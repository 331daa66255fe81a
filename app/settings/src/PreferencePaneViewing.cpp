/*
 * Builds the settings page for result-list actions, document tabs and font sizes, and copies the
 * values to and from the user defaults. Each pop-up entry carries an integer tag, and that tag,
 * not its position or text, is what gets stored. kActionPopups gives the label and key of the
 * action pop-ups, and the methods walk it beside an array of the matching widgets. Two paths
 * write: a font size is stored and announced as soon as it is picked, whereas the rest waits for
 * applyChanges.
 */
#include "settings/PreferencePaneViewing.h"

#include <QFormLayout>
#include <QFrame>
#include <QVBoxLayout>

#include "PaneControls.h"
#include "PreferencesStrings.h"
#include "TaggedPopup.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return PreferencesTr::tr(english); }

TaggedPopup::Entries ResultActions() {
  return {{Tr("Open"), PreferencePaneViewing::kOpen},
          {Tr("Show in Folder"), PreferencePaneViewing::kShowInFolder},
          {Tr("Open in a Separate Preview Window"), PreferencePaneViewing::kOpenInPreviewWindow},
          {Tr("Quick Preview"), PreferencePaneViewing::kQuickPreview}};
}

// Tag 0 means the system size; the other tags are the point size itself, so "12 points" is stored
// as 12.
TaggedPopup::Entries FontSizes() {
  TaggedPopup::Entries sizes = {{Tr("System Size"), 0}};
  for (int points : {9, 10, 11, 12, 13, 14, 16, 18, 20, 24}) sizes.push_back({Tr("%1 points").arg(points), points});
  return sizes;
}

// The pop-ups of the result-list actions: label, key.
struct ActionPopup {
  const char* label;
  const char* key;
};
// The order must match the actionPopups arrays in the constructor, load and applyChanges, which
// pair with it by index; an entry out of place would store one action under another's key.
// QT_TRANSLATE_NOOP only marks the labels for extraction, and the constructor translates them.
constexpr ActionPopup kActionPopups[] = {
    {QT_TRANSLATE_NOOP("Preferences", "Double-click:"), "ResultListDoubleClick"},
    {QT_TRANSLATE_NOOP("Preferences", "Middle-click:"), "ResultListMiddleClick"},
    {QT_TRANSLATE_NOOP("Preferences", "Return:"), "ResultListEnter"},
    {QT_TRANSLATE_NOOP("Preferences", "Ctrl+Return:"), "ResultListCommandEnter"},
    {QT_TRANSLATE_NOOP("Preferences", "Space bar:"), "ResultListSpace"},
};

QFrame* Separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// Turns "Return:" into "Return" for the pop-up's own name; the parameter is a copy, so the row
// label keeps its colon.
QString Unlabelled(QString label) { return label.remove(QLatin1Char(':')); }
}  // namespace

PreferencePaneViewing::PreferencePaneViewing(Preferences* preferences) : PreferencePane(preferences) {
  mView = new QWidget;
  mView->setObjectName("PreferencesViewing");
  QVBoxLayout* layout = PaneControls::column(mView);

  // One form, so that every label lines up.
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow(new QLabel(Tr("In the result lists:"), mView));
  // Addresses of the members, since the loop creates the pop-ups and assigns them through these
  // pointers.
  QComboBox** actionPopups[] = {&mDoubleClickBtn, &mMiddleClickBtn, &mEnterBtn, &mCommandEnterBtn, &mSpaceBtn};
  for (size_t i = 0; i < std::size(kActionPopups); ++i) {
    const QString label = Tr(kActionPopups[i].label);
    *actionPopups[i] = TaggedPopup::make(mView, Unlabelled(label), ResultActions());
    form->addRow(label, *actionPopups[i]);
  }
  mAlwaysShowScrollbarsBtn = PaneControls::checkBox(Tr("Always show the preview’s scroll bar"), mView);
  form->addRow(QString(), mAlwaysShowScrollbarsBtn);
  form->addRow(Separator(mView));

  // The tags are the stored values and need not be consecutive: the third entry is saved as 3.
  mOpenInTabsBtn = TaggedPopup::make(mView, Tr("Open documents"),
                                     {{Tr("In a new window each"), 0},
                                      {Tr("In tabs when opened together"), 2},
                                      {Tr("In tabs of the latest window"), 3}});
  form->addRow(Tr("Open documents:"), mOpenInTabsBtn);
  // Control-click shows context menus on macOS, so reversing on Control there needed a
  // warning; here the key is Meta, and Meta-click shows no context menu: no confirmation.
  mReverseOnControlKeyBtn = PaneControls::checkBox(Tr("Do the opposite while the Meta key is held"), mView);
  form->addRow(QString(), mReverseOnControlKeyBtn);
  form->addRow(Separator(mView));

  mSidebarFontSizePopup = TaggedPopup::make(mView, Tr("Sidebar font size"), FontSizes());
  mListFontSizePopup = TaggedPopup::make(mView, Tr("Result list font size"), FontSizes());
  form->addRow(Tr("Sidebar font size:"), mSidebarFontSizePopup);
  form->addRow(Tr("Result list font size:"), mListFontSizePopup);
  layout->addLayout(form);
  layout->addStretch(1);
}

void PreferencePaneViewing::load() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // Plain pointers suffice here, the constructor having filled the members.
  QComboBox* actionPopups[] = {mDoubleClickBtn, mMiddleClickBtn, mEnterBtn, mCommandEnterBtn, mSpaceBtn};
  for (size_t i = 0; i < std::size(kActionPopups); ++i)
    TaggedPopup::selectTag(actionPopups[i], int(defaults.integerForKey(kActionPopups[i].key)));
  mAlwaysShowScrollbarsBtn->setChecked(defaults.boolForKey("AlwaysShowPreviewScrollbar"));
  TaggedPopup::selectTag(mOpenInTabsBtn, int(defaults.integerForKey("OpenDocumentsInTabs")));
  mReverseOnControlKeyBtn->setChecked(defaults.boolForKey("OpenDocumentsInTabsReverseOnControlKey"));
  // The sizes may be stored as reals (the search window registers them so).
  TaggedPopup::selectTag(mSidebarFontSizePopup, int(defaults.doubleForKey("SidebarFontSize")));
  // The cast drops a fraction, so a stored 12.5 asks for the entry tagged 12.
  TaggedPopup::selectTag(mListFontSizePopup, int(defaults.doubleForKey("ListFontSize")));
  // Connected after the first selection, so that loading writes nothing.
  for (QComboBox* popup : {mSidebarFontSizePopup, mListFontSizePopup})
    connect(popup, &QComboBox::activated, this, &PreferencePaneViewing::changeFontSize);
}

// Writes both sizes whichever pop-up changed, then posts the notification so that observers read
// values already stored. A size is thus kept even if applyChanges does not run afterwards.
void PreferencePaneViewing::changeFontSize() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setInteger("SidebarFontSize", TaggedPopup::selectedTag(mSidebarFontSizePopup));
  defaults.setInteger("ListFontSize", TaggedPopup::selectedTag(mListFontSizePopup));
  NotificationCenter::defaultCenter().postNotificationName("FontSizeChanged", this);
}

void PreferencePaneViewing::applyChanges() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const QComboBox* actionPopups[] = {mDoubleClickBtn, mMiddleClickBtn, mEnterBtn, mCommandEnterBtn, mSpaceBtn};
  for (size_t i = 0; i < std::size(kActionPopups); ++i)
    defaults.setInteger(kActionPopups[i].key, TaggedPopup::selectedTag(actionPopups[i]));
  // Stored as the integer 1 or 0, though load reads it back with boolForKey.
  defaults.setInteger("AlwaysShowPreviewScrollbar", mAlwaysShowScrollbarsBtn->isChecked() ? 1 : 0);
  defaults.setInteger("OpenDocumentsInTabs", TaggedPopup::selectedTag(mOpenInTabsBtn));
  defaults.setBool("OpenDocumentsInTabsReverseOnControlKey", mReverseOnControlKeyBtn->isChecked());
  // Posted last, when the values above are stored. The font sizes are absent here because
  // changeFontSize has already saved them.
  NotificationCenter::defaultCenter().postNotificationName("AlwaysShowPreviewScrollbarChanged", this);
}
