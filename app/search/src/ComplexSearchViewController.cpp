// ComplexSearchViewController: building the row's controls and menus, showing
// the ones its kind needs, and reading the row as a CriterionRecord.
#include "search/ComplexSearchViewController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QToolButton>

#include "search/CriterionRowDefaults.h"
#include "search/ProximityScale.h"
#include "search/SearchTabAppearance.h"
#include "search/SpotlightAttributesManager.h"
#include "shell/ItemTypeNames.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

using Item = std::pair<int, const char*>;

// The field menu: field masks for query rows, then the filter kinds.
const Item kFieldItems[] = {
    {255, QT_TRANSLATE_NOOP("SearchPanelController", "Everything")},
    {254, QT_TRANSLATE_NOOP("SearchPanelController", "Everything but Contents")},
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Contents")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "File Name")},
    {64, QT_TRANSLATE_NOOP("SearchPanelController", "Name")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "People")},
    {16, QT_TRANSLATE_NOOP("SearchPanelController", "Keywords")},
    {128, QT_TRANSLATE_NOOP("SearchPanelController", "Tags")},
    {36, QT_TRANSLATE_NOOP("SearchPanelController", "Other Metadata")},
    {0, nullptr},
    {CriterionRecord::kDateRow, QT_TRANSLATE_NOOP("SearchPanelController", "Date")},
    {CriterionRecord::kTextualRow, QT_TRANSLATE_NOOP("SearchPanelController", "Text Filter")},
    {CriterionRecord::kFileTypeRow, QT_TRANSLATE_NOOP("SearchPanelController", "File Type")},
    {CriterionRecord::kSpotlightRow, QT_TRANSLATE_NOOP("SearchPanelController", "Metadata Attribute")},
};
const Item kOperatorItems[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "All of the Words")},
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Any of the Words")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "Consecutive Words")},
    {6, QT_TRANSLATE_NOOP("SearchPanelController", "Words Near Each Other")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "Search Syntax")},
    {7, QT_TRANSLATE_NOOP("SearchPanelController", "Exact String")},
    {10, QT_TRANSLATE_NOOP("SearchPanelController", "Exact Substring")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "Regular Expression")},
    {3, QT_TRANSLATE_NOOP("SearchPanelController", "None of the Words")},
    {5, QT_TRANSLATE_NOOP("SearchPanelController", "Not the Consecutive Words")},
    {11, QT_TRANSLATE_NOOP("SearchPanelController", "Not the Exact Substring")},
    {9, QT_TRANSLATE_NOOP("SearchPanelController", "Not the Regular Expression")},
};
const Item kIgnoreItems[] = {
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Case")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Accents")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Punctuation")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Spaces")},
    {16, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Character Width")},
    {32, QT_TRANSLATE_NOOP("SearchPanelController", "Ignore Kana Type")},
};
const Item kRegexOptionItems[] = {
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Case Insensitive")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "Multiple Lines")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "Dot Matches Line Ends")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "Ungreedy")},
    {16, QT_TRANSLATE_NOOP("SearchPanelController", "Unicode Properties")},
};
// The textual fields are the filter kinds the indexer tests.
const Item kTextualFieldItems[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "Path")},
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "Name")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "Name without Extension")},
    {3, QT_TRANSLATE_NOOP("SearchPanelController", "Extension")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "Folder Name")},
    {5, QT_TRANSLATE_NOOP("SearchPanelController", "Contents")},
    {6, QT_TRANSLATE_NOOP("SearchPanelController", "Metadata")},
    {7, QT_TRANSLATE_NOOP("SearchPanelController", "Contents and Metadata")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "Title")},
    {9, QT_TRANSLATE_NOOP("SearchPanelController", "People")},
    {10, QT_TRANSLATE_NOOP("SearchPanelController", "Keywords")},
    {11, QT_TRANSLATE_NOOP("SearchPanelController", "Tags")},
    {12, QT_TRANSLATE_NOOP("SearchPanelController", "Other Metadata")},
};
// "without tokens|with tokens"
const Item kTextualOperatorItems[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "contains|contains one of")},
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "begins with|begins with one of")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "ends with|ends with one of")},
    {3, QT_TRANSLATE_NOOP("SearchPanelController", "is|is one of")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "matches|matches one of")},
    {5, QT_TRANSLATE_NOOP("SearchPanelController", "does not contain|contains none of")},
    {6, QT_TRANSLATE_NOOP("SearchPanelController", "does not begin with|begins with none of")},
    {7, QT_TRANSLATE_NOOP("SearchPanelController", "does not end with|ends with none of")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "is not|is none of")},
    {9, QT_TRANSLATE_NOOP("SearchPanelController", "does not match|matches none of")},
};
// Comparisons of an attribute's value: 0 all types, 1–99 text, 100–199 regular
// expressions, 200–299 numbers, 300 and above dates, below 0 Booleans (the
// indexer's tags).
const Item kAttributeOperatorItems[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "exists")},
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "contains")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "begins with")},
    {3, QT_TRANSLATE_NOOP("SearchPanelController", "ends with")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "is")},
    {5, QT_TRANSLATE_NOOP("SearchPanelController", "does not contain")},
    {6, QT_TRANSLATE_NOOP("SearchPanelController", "does not begin with")},
    {7, QT_TRANSLATE_NOOP("SearchPanelController", "does not end with")},
    {8, QT_TRANSLATE_NOOP("SearchPanelController", "is not")},
    {100, QT_TRANSLATE_NOOP("SearchPanelController", "matches")},
    {101, QT_TRANSLATE_NOOP("SearchPanelController", "does not match")},
    {200, QT_TRANSLATE_NOOP("SearchPanelController", "=")},
    {201, QT_TRANSLATE_NOOP("SearchPanelController", "≠")},
    {202, QT_TRANSLATE_NOOP("SearchPanelController", "<")},
    {203, QT_TRANSLATE_NOOP("SearchPanelController", ">")},
    {300, QT_TRANSLATE_NOOP("SearchPanelController", "within the last")},
    {301, QT_TRANSLATE_NOOP("SearchPanelController", "not within the last")},
    {302, QT_TRANSLATE_NOOP("SearchPanelController", "before")},
    {303, QT_TRANSLATE_NOOP("SearchPanelController", "after")},
    {304, QT_TRANSLATE_NOOP("SearchPanelController", "on")},
    {305, QT_TRANSLATE_NOOP("SearchPanelController", "between")},
    {-1, QT_TRANSLATE_NOOP("SearchPanelController", "is true")},
    {-2, QT_TRANSLATE_NOOP("SearchPanelController", "is false")},
};
const Item kNumberUnitItems[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "as typed")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "minutes")},
    {3, QT_TRANSLATE_NOOP("SearchPanelController", "hours")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "days")},
    {11, QT_TRANSLATE_NOOP("SearchPanelController", "thousands")},
    {12, QT_TRANSLATE_NOOP("SearchPanelController", "millions")},
    {13, QT_TRANSLATE_NOOP("SearchPanelController", "billions")},
};
const Item kDateUnitItems[] = {
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "days")},
    {5, QT_TRANSLATE_NOOP("SearchPanelController", "months")},
    {6, QT_TRANSLATE_NOOP("SearchPanelController", "years")},
};
const Item kDateFieldItems[] = {
    {100, QT_TRANSLATE_NOOP("SearchPanelController", "Date")},
    {101, QT_TRANSLATE_NOOP("SearchPanelController", "Creation Date")},
};
const Item kDateOperatorItems[] = {
    {100, QT_TRANSLATE_NOOP("SearchPanelController", "is within the last")},
    {101, QT_TRANSLATE_NOOP("SearchPanelController", "is not within the last")},
    {102, QT_TRANSLATE_NOOP("SearchPanelController", "is before")},
    {103, QT_TRANSLATE_NOOP("SearchPanelController", "is after")},
    {104, QT_TRANSLATE_NOOP("SearchPanelController", "is on")},
    {105, QT_TRANSLATE_NOOP("SearchPanelController", "is between")},
    {106, QT_TRANSLATE_NOOP("SearchPanelController", "is today")},
    {107, QT_TRANSLATE_NOOP("SearchPanelController", "is yesterday")},
    {108, QT_TRANSLATE_NOOP("SearchPanelController", "is this week")},
    {109, QT_TRANSLATE_NOOP("SearchPanelController", "is last week")},
    {110, QT_TRANSLATE_NOOP("SearchPanelController", "is this month")},
    {111, QT_TRANSLATE_NOOP("SearchPanelController", "is last month")},
    {112, QT_TRANSLATE_NOOP("SearchPanelController", "is this year")},
    {113, QT_TRANSLATE_NOOP("SearchPanelController", "is last year")},
};
const Item kAgeUnitItems[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "days")},
    {1, QT_TRANSLATE_NOOP("SearchPanelController", "weeks")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "months")},
    {3, QT_TRANSLATE_NOOP("SearchPanelController", "years")},
};

// The file-name extensions of the item types 0–19.
const char* const kItemTypeExtensions[] = {
    "pdf ps",
    "htm html",
    "doc docx docm dotx dotm rtf rtfd odt ott",
    "xls xltx xltm xlsx xlsm xlsb ods ots odc otc csv tsv",
    "ppt pptx pptm ppsx ppsm potx potm pot pps odp otp",
    "txt",
    "h hh hp hpp h++ hxx ipp c m cp cpp c++ cc cxx mm java jav swift md py pl "
    "rb sh applescript sql",
    "mime eml emlx olk15Message olk15MsgSource",
    "",
    "vcf",
    "ics",
    "jpg jpeg gif png tif tiff psd psb crw bmp heic",
    "avi mov divx mpg mpeg wmv m4v",
    "mp3 ogg wma aif aiff wav m4a m4p",
    "",
    "",
    "aaf odg otg odm oth",
    "xml json",
    "log",
    "zip zipx sit sitx z gz gzip tgz bz bz2 bzip2 tbz tar gtar 7z xar pkg mpkg "
    "arj lzma rar dmg sparseimage sparsebundle "
    "iso",
};

template <size_t N>
QComboBox* Menu(QWidget* parent, const Item (&items)[N], const char* name) {
  auto* menu = new QComboBox(parent);
  for (const auto& [tag, title] : items) {
    if (!title)
      menu->insertSeparator(menu->count());
    else
      menu->addItem(Tr(title), tag);
  }
  menu->setAccessibleName(Tr(name));
  menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return menu;
}

// A menu of check items (tags above 0) shown by a button; `tokenTitle` adds the
// token item (tag -1).
template <size_t N>
QToolButton* CheckMenu(QWidget* parent, const Item (&items)[N], const char* name, const char* title) {
  auto* button = new QToolButton(parent);
  button->setText(Tr(title));
  button->setAccessibleName(Tr(name));
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  for (const auto& [tag, itemTitle] : items) {
    QAction* action = menu->addAction(Tr(itemTitle));
    action->setData(tag);
    action->setCheckable(true);
  }
  menu->addSeparator();
  QAction* tokens = menu->addAction(QString());
  tokens->setData(-1);
  tokens->setCheckable(true);
  button->setMenu(menu);
  return button;
}

int Tag(const QComboBox* menu) { return menu->currentData().toInt(); }
void SelectTag(QComboBox* menu, int tag) {
  const int index = menu->findData(tag);
  if (index >= 0) menu->setCurrentIndex(index);
}
QAction* TokenItem(const QToolButton* button) {
  for (QAction* a : button->menu()->actions())
    if (!a->isSeparator() && a->data().toInt() == -1) return a;
  return nullptr;
}

// The bitwise OR of the tags of the items that are on (tags above 0 only), and
// the reverse.
uint32_t SelectedTagsMask(const QToolButton* button) {
  uint32_t mask = 0;
  for (QAction* a : button->menu()->actions())
    if (a->isChecked() && a->data().toInt() > 0) mask |= uint32_t(a->data().toInt());
  return mask;
}
void SetSelectedTagsMask(uint32_t mask, QToolButton* button) {
  for (QAction* a : button->menu()->actions())
    if (a->data().toInt() > 0) a->setChecked(mask & uint32_t(a->data().toInt()));
}

// How the separator shows in the token items' titles.
QString SeparatorDisplay() {
  const QString separator = UserDefaults::standardUserDefaults().stringForKey("StringSeparator");
  if (separator == "—") return Tr("“em dash” —");
  if (separator.contains(' ')) return Tr("“%1”").arg(separator);
  return separator;
}
}  // namespace

ComplexSearchViewController::ComplexSearchViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("complexSearchView");
  CriterionRowDefaults::registerDefaults();
  mActiveSpotlightAttributes = CriterionRowDefaults::activeSpotlightAttributes();
  buildControls();
  buildMenus();
  mSpotlightAttributesManager = new SpotlightAttributesManager(&mActiveSpotlightAttributes, this);
  std::vector<SpotlightAttributesManager::FileKind> kinds;
  for (int type = 0; type < 20; ++type) kinds.push_back({itemTypeName(type), extensionsForItemType(type)});
  mSpotlightAttributesManager->setFilenameExtensionsForFileKinds(std::move(kinds));
  connect(mSpotlightAttributesManager, &SpotlightAttributesManager::attributeChosen, this, [this](const QString& key) {
    mSpotlightAttributesManager->updateSpotlightAttributePopup(mSpotlightFilterAttributePopup,
                                                               key.isEmpty() ? mCurrent.attributeKey : key);
    if (!key.isEmpty()) mCurrent.attributeKey = key;
    installDynamicViews();
    performSearchIfModified(true);
  });
  mSearchButtonVisible = !UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType");
  // A new row starts from the last choices, on the first field.
  CriterionRecord last = CriterionRowDefaults::presetForTag(255);
  last.fileType = int32_t(UserDefaults::standardUserDefaults().integerForKey("complexLastAllOfFileType"));
  setupWithRecord(last, true);
  setFixedHeight(mDeleteBtn->sizeHint().height() + 6 + 4);
}

ComplexSearchViewController::~ComplexSearchViewController() = default;

void ComplexSearchViewController::buildControls() {
  mLayout = new QHBoxLayout(this);
  mLayout->setContentsMargins(6, 2, 6, 2);
  mLayout->setSpacing(4);
  mFieldBtn = Menu(this, kFieldItems, "Criterion field");
  for (int i = 0; i < mFieldBtn->count(); ++i) {
    const QString name = SearchTabAppearance::fieldChoiceImageName(mFieldBtn->itemData(i).toInt());
    if (!name.isEmpty()) mFieldBtn->setItemIcon(i, SearchTabAppearance::fieldChoiceImage(name));
  }
  mLayout->addWidget(mFieldBtn);

  mOperatorBtn = Menu(this, kOperatorItems, "Criterion operator");
  mProximitySlider = new TooltipSlider(Qt::Horizontal, this);
  mProximitySlider->setRange(0, ProximityScale::kSliderMax);
  mProximitySlider->setMinValue(0);
  mProximitySlider->setMaxValue(ProximityScale::kSliderMax);
  mProximitySlider->setFixedWidth(110);
  mProximitySlider->setDelegate(this);
  mProximitySlider->setAccessibleName(Tr("Maximum distance between the words"));
  mIgnorePopup = CheckMenu(this, kIgnoreItems, "Differences to ignore", "Ignore");
  mTextFld = new QLineEdit(this);
  mTextFld->setClearButtonEnabled(true);
  mTextFld->setMinimumWidth(120);
  mFillerFld = new QWidget(this);
  mFillerFld->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  mAllOfFileTypePopup = new QComboBox(this);
  mAllOfFileTypePopup->setAccessibleName(Tr("Item type"));
  mAllOfFileTypePopup->addItem(Tr("Any Type"), -1);
  for (int type = 0; type < 20; ++type) mAllOfFileTypePopup->addItem(itemTypeName(type), type);
  mTextualFilterFieldPopup = Menu(this, kTextualFieldItems, "Filtered text");
  mTextualFilterOperatorPopup = Menu(this, kTextualOperatorItems, "Text comparison");
  mTextualFilterStringOptionsPopup = CheckMenu(this, kIgnoreItems, "Text options", "Options");
  mTextualFilterRegexOptionsPopup = CheckMenu(this, kRegexOptionItems, "Regular expression options", "Options");
  mSpotlightFilterAttributePopup = new QComboBox(this);
  mSpotlightFilterAttributePopup->setAccessibleName(Tr("Metadata attribute"));
  mSpotlightFilterAttributePopup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  mSpotlightFilterAttributePopup->insertSeparator(0);
  mSpotlightFilterAttributePopup->addItem(Tr("Other…"), 50);
  mFilterSpotlightAttributeOperatorPopup = Menu(this, kAttributeOperatorItems, "Attribute comparison");
  mFilterSpotlightAttributeUnitPopup = Menu(this, kNumberUnitItems, "Number unit");
  mFilterSpotlightAttributeDateUnitPopup = Menu(this, kDateUnitItems, "Time unit");
  mDateFilterFieldPopup = Menu(this, kDateFieldItems, "Date kind");
  mDateFilterOperatorPopup = Menu(this, kDateOperatorItems, "Date comparison");
  mDateFilterAgeField = new QLineEdit(this);
  mDateFilterAgeField->setFixedWidth(60);
  mDateFilterAgeField->setAccessibleName(Tr("Age"));
  mDateFilterAgePopup = Menu(this, kAgeUnitItems, "Age unit");
  mDateFilterDatePicker = new QDateEdit(QDate::currentDate(), this);
  mDateFilterDatePicker->setCalendarPopup(true);
  mDateFilterDatePicker->setAccessibleName(Tr("Date"));
  mDateFilterDateEndPicker = new QDateEdit(QDate::currentDate(), this);
  mDateFilterDateEndPicker->setCalendarPopup(true);
  mDateFilterDateEndPicker->setAccessibleName(Tr("End date"));
  mDynamicViews = {mOperatorBtn,
                   mProximitySlider,
                   mIgnorePopup,
                   mTextFld,
                   mAllOfFileTypePopup,
                   mTextualFilterFieldPopup,
                   mTextualFilterOperatorPopup,
                   mTextualFilterStringOptionsPopup,
                   mTextualFilterRegexOptionsPopup,
                   mSpotlightFilterAttributePopup,
                   mFilterSpotlightAttributeOperatorPopup,
                   mFilterSpotlightAttributeUnitPopup,
                   mFilterSpotlightAttributeDateUnitPopup,
                   mDateFilterFieldPopup,
                   mDateFilterOperatorPopup,
                   mDateFilterAgeField,
                   mDateFilterAgePopup,
                   mDateFilterDatePicker,
                   mDateFilterDateEndPicker};
  for (QWidget* view : mDynamicViews) view->hide();
  mLayout->addWidget(mFillerFld, 1);

  mDeleteBtn = new QToolButton(this);
  mDeleteBtn->setText("−");
  mDeleteBtn->setAutoRaise(true);
  mLayout->addWidget(mDeleteBtn);
  setRowNumber(1);
  setFocusProxy(mTextFld);
}

void ComplexSearchViewController::buildMenus() {
  // Operator items are enabled and disabled by the row only.
  connect(mFieldBtn, qOverload<int>(&QComboBox::activated), this, [this] { searchOnFieldsChanged(true); });
  connect(mOperatorBtn, qOverload<int>(&QComboBox::activated), this, [this] { operatorChanged(true); });
  connect(mProximitySlider, &QSlider::valueChanged, this, [this] {
    if (mProximitySlider->isSliderDown()) return;
    performSearchIfModified(true);
  });
  connect(mProximitySlider, &QSlider::sliderReleased, this, [this] { performSearchIfModified(true); });
  for (QToolButton* options : {mIgnorePopup, mTextualFilterStringOptionsPopup, mTextualFilterRegexOptionsPopup}) {
    connect(options->menu(), &QMenu::triggered, this, [this, options] {
      if (options != mIgnorePopup) {
        mHasTokenSeparator = TokenItem(options)->isChecked();
        applyOperatorTitles();
      }
      performSearchIfModified(true);
    });
  }
  connect(mAllOfFileTypePopup, qOverload<int>(&QComboBox::activated), this, [this] { performSearchIfModified(true); });
  connect(mTextualFilterFieldPopup, qOverload<int>(&QComboBox::activated), this, [this] { installDynamicViews(); });
  connect(mTextualFilterOperatorPopup, qOverload<int>(&QComboBox::activated), this, [this] {
    const int op = Tag(mTextualFilterOperatorPopup);
    TokenItem(op == 4 || op == 9 ? mTextualFilterRegexOptionsPopup : mTextualFilterStringOptionsPopup)
        ->setChecked(mHasTokenSeparator);
    applyOperatorTitles();
    installDynamicViews();
    performSearchIfModified(true);
  });
  connect(mSpotlightFilterAttributePopup, qOverload<int>(&QComboBox::activated), this, [this] {
    const QVariant data = mSpotlightFilterAttributePopup->currentData();
    if (data.typeId() == QMetaType::Int && data.toInt() == 50) {
      mSpotlightAttributesManager->updateSpotlightAttributePopup(mSpotlightFilterAttributePopup, mCurrent.attributeKey);
      mSpotlightAttributesManager->manageSpotlightAttributesSheetFromWindow(window());
      return;
    }
    mCurrent.attributeKey = data.toString();
    installDynamicViews();
    performSearchIfModified(true);
  });
  for (QComboBox* menu : {mFilterSpotlightAttributeOperatorPopup, mDateFilterOperatorPopup}) {
    connect(menu, qOverload<int>(&QComboBox::activated), this, [this, menu] {
      installDynamicViews();
      if (menu == mDateFilterOperatorPopup) makeFirstResponderAndSelect(false);
      performSearchIfModified(true);
    });
  }
  for (QComboBox* menu : {mFilterSpotlightAttributeUnitPopup, mFilterSpotlightAttributeDateUnitPopup,
                          mDateFilterFieldPopup, mDateFilterAgePopup})
    connect(menu, qOverload<int>(&QComboBox::activated), this, [this] { performSearchIfModified(true); });
  for (QDateEdit* picker : {mDateFilterDatePicker, mDateFilterDateEndPicker})
    connect(picker, &QDateEdit::dateChanged, this, [this] { performSearchIfModified(true); });
  connect(mTextFld, &QLineEdit::textEdited, this, [this] { performSearchIfModified(true); });
  connect(mTextFld, &QLineEdit::returnPressed, this, &ComplexSearchViewController::returnPressed);
  connect(mDateFilterAgeField, &QLineEdit::returnPressed, this, &ComplexSearchViewController::returnPressed);
  connect(mDeleteBtn, &QToolButton::clicked, this, [this] { emit removeRequested(this); });

  // Each textual operator title holds both wordings, without and with tokens.
  for (int i = 0; i < mTextualFilterOperatorPopup->count(); ++i) {
    const QStringList parts = mTextualFilterOperatorPopup->itemText(i).split('|');
    mTextualFilterOperatorNoTokenNames << (parts.size() == 2 ? parts[0] : QString());
    mTextualFilterOperatorTokenNames << (parts.size() == 2 ? parts[1] : QString());
  }
  const QString display = SeparatorDisplay();
  for (QToolButton* options : {mTextualFilterStringOptionsPopup, mTextualFilterRegexOptionsPopup})
    TokenItem(options)->setText(Tr("Values Separated by %1").arg(display));
  applyOperatorTitles();
}

void ComplexSearchViewController::applyOperatorTitles() {
  for (int i = 0; i < mTextualFilterOperatorPopup->count(); ++i) {
    const QStringList& names =
        mHasTokenSeparator ? mTextualFilterOperatorTokenNames : mTextualFilterOperatorNoTokenNames;
    if (i < names.size() && !names[i].isEmpty()) mTextualFilterOperatorPopup->setItemText(i, names[i]);
  }
}

void ComplexSearchViewController::setRowNumber(int number) {
  mRowNumber = number;
  mTextFld->setAccessibleName(Tr("Text of criterion %1").arg(number));
  mFieldBtn->setAccessibleName(Tr("Field of criterion %1").arg(number));
  mOperatorBtn->setAccessibleName(Tr("Operator of criterion %1").arg(number));
  mDeleteBtn->setAccessibleName(Tr("Remove criterion %1").arg(number));
  mDeleteBtn->setToolTip(Tr("Remove this criterion"));
}

int ComplexSearchViewController::fieldTag() const { return Tag(mFieldBtn); }

QString ComplexSearchViewController::itemTypeName(int type) { return ItemTypeNames::titleForType(uint32_t(type)); }

QStringList ComplexSearchViewController::extensionsForItemType(int type) {
  if (type < 0 || type >= int(std::size(kItemTypeExtensions))) return {};
  return QString::fromLatin1(kItemTypeExtensions[type]).split(' ', Qt::SkipEmptyParts);
}

uint32_t ComplexSearchViewController::proximity() const {
  return ProximityScale::proximityForSliderValue(mProximitySlider->value());
}

void ComplexSearchViewController::setProximity(int64_t proximity) {
  const int value = ProximityScale::sliderValueForProximity(proximity);
  if (value < 0) return;
  const QSignalBlocker quiet(mProximitySlider);
  mProximitySlider->setValue(value);
}

std::optional<TooltipText> ComplexSearchViewController::tooltipForIntegerValue(TooltipSlider*, qint64 value) {
  return TooltipText(ProximityScale::tooltipForSliderValue(int(value)));
}

void ComplexSearchViewController::installDynamicViews() {
  for (QWidget* view : mShown) {
    mLayout->removeWidget(view);
    view->hide();
  }
  mShown.clear();
  const int tag = fieldTag();
  bool filler = true;
  if (tag > 0) {
    const int op = Tag(mOperatorBtn);
    mShown << mOperatorBtn;
    if (op == 6) mShown << mProximitySlider;
    if (op == 7) mShown << mIgnorePopup;
    mShown << mTextFld;
    filler = false;
  } else if (tag == CriterionRecord::kFileTypeRow) {
    mShown << mAllOfFileTypePopup;
  } else if (tag == CriterionRecord::kTextualRow) {
    const int op = Tag(mTextualFilterOperatorPopup);
    const bool regex = op == 4 || op == 9;
    QToolButton* options = regex ? mTextualFilterRegexOptionsPopup : mTextualFilterStringOptionsPopup;
    TokenItem(options)->setVisible(true);
    mShown << mTextualFilterFieldPopup << mTextualFilterOperatorPopup << options << mTextFld;
    filler = false;
  } else if (tag == CriterionRecord::kDateRow) {
    const int op = Tag(mDateFilterOperatorPopup);
    mShown << mDateFilterFieldPopup << mDateFilterOperatorPopup;
    if (op == 100 || op == 101)
      mShown << mDateFilterAgeField << mDateFilterAgePopup;
    else if (op >= 102 && op <= 104)
      mShown << mDateFilterDatePicker;
    else if (op == 105)
      mShown << mDateFilterDatePicker << mDateFilterDateEndPicker;
  } else if (tag == CriterionRecord::kSpotlightRow) {
    showSpotlightOperatorItems();
    const int op = Tag(mFilterSpotlightAttributeOperatorPopup);
    mShown << mSpotlightFilterAttributePopup << mFilterSpotlightAttributeOperatorPopup;
    if (op >= 1 && op <= 99) {
      TokenItem(mTextualFilterStringOptionsPopup)->setChecked(false);
      TokenItem(mTextualFilterStringOptionsPopup)->setVisible(false);
      mShown << mTextualFilterStringOptionsPopup << mTextFld;
      filler = false;
    } else if (op >= 100 && op <= 199) {
      mShown << mTextualFilterRegexOptionsPopup << mTextFld;
      filler = false;
    } else if (op >= 200 && op <= 299) {
      mShown << mFilterSpotlightAttributeUnitPopup << mTextFld;
      filler = false;
    } else if (op == 300 || op == 301) {
      mShown << mFilterSpotlightAttributeDateUnitPopup << mTextFld;
      filler = false;
    } else if (op >= 302 && op <= 304) {
      mShown << mDateFilterDatePicker;
    } else if (op == 305) {
      mShown << mDateFilterDatePicker << mDateFilterDateEndPicker;
    } else if (op > 305) {
      mShown << mTextFld;
      filler = false;
    }
  }
  int position = 1;  // after the field menu
  for (QWidget* view : mShown) {
    mLayout->insertWidget(position++, view, view == mTextFld ? 1 : 0);
    view->show();
  }
  mFillerFld->setVisible(filler);
  if (mShown.contains(mTextFld)) {
    const bool spotlight = tag == CriterionRecord::kSpotlightRow;
    mTextFld->setPlaceholderText(spotlight                             ? Tr("Value")
                                 : tag == CriterionRecord::kTextualRow ? Tr("Text")
                                                                       : Tr("Words"));
  }
}

void ComplexSearchViewController::showSpotlightOperatorItems() {
  const int type = SpotlightAttributesManager::GetTypeIDForSpotlightAttribute(mCurrent.attributeKey);
  auto fits = [type](int tag) {
    if (type == 0 || tag == 0) return true;
    if (tag < 0) return type == SpotlightAttributesManager::kBooleanType;
    if (tag < 200) return type == SpotlightAttributesManager::kStringType;
    if (tag < 300) return type == SpotlightAttributesManager::kNumberType;
    return type == SpotlightAttributesManager::kDateType;
  };
  auto* view = qobject_cast<QListView*>(mFilterSpotlightAttributeOperatorPopup->view());
  int firstShown = -1;
  for (int i = 0; i < mFilterSpotlightAttributeOperatorPopup->count(); ++i) {
    const bool shown = fits(mFilterSpotlightAttributeOperatorPopup->itemData(i).toInt());
    if (view) view->setRowHidden(i, !shown);
    if (shown && i >= 1 && firstShown < 0) firstShown = i;
  }
  const int current = mFilterSpotlightAttributeOperatorPopup->currentIndex();
  if (current >= 0 && !fits(mFilterSpotlightAttributeOperatorPopup->itemData(current).toInt()) && firstShown >= 0)
    mFilterSpotlightAttributeOperatorPopup->setCurrentIndex(firstShown);
}

CriterionRecord ComplexSearchViewController::record() const {
  CriterionRecord row;
  row.fieldTag = fieldTag();
  row.queryOperator = uint32_t(Tag(mOperatorBtn));
  row.proximity = proximity();
  row.text = mTextFld->text();
  row.fileType = Tag(mAllOfFileTypePopup);
  row.dateField = Tag(mDateFilterFieldPopup);
  row.dateOperator = Tag(mDateFilterOperatorPopup);
  row.ageText = mDateFilterAgeField->text();
  row.ageUnit = Tag(mDateFilterAgePopup);
  row.date = mDateFilterDatePicker->date();
  row.endDate = mDateFilterDateEndPicker->date();
  row.textualField = Tag(mTextualFilterFieldPopup);
  row.textualOperator = Tag(mTextualFilterOperatorPopup);
  row.attributeKey = mCurrent.attributeKey;
  row.attributeOperator = Tag(mFilterSpotlightAttributeOperatorPopup);
  row.numberUnit = mShown.contains(mFilterSpotlightAttributeUnitPopup) ? Tag(mFilterSpotlightAttributeUnitPopup) : -1;
  row.dateUnit =
      mShown.contains(mFilterSpotlightAttributeDateUnitPopup) ? Tag(mFilterSpotlightAttributeDateUnitPopup) : -1;
  row.regexOptions = SelectedTagsMask(mTextualFilterRegexOptionsPopup);
  row.regexOptionsTokens = TokenItem(mTextualFilterRegexOptionsPopup)->isChecked();
  row.stringOptionsTokens = TokenItem(mTextualFilterStringOptionsPopup)->isChecked();
  // The exact-string ignore bits of a query row; the string options of a filter
  // row.
  row.ignoreMask =
      row.fieldTag > 0 ? SelectedTagsMask(mIgnorePopup) : SelectedTagsMask(mTextualFilterStringOptionsPopup);
  return row;
}

bool ComplexSearchViewController::getQuery(QVQuery* query) const {
  const CriterionRecord row = record();
  if (!row.getQuery(query)) return false;
  CriterionRowDefaults::rememberQueryChoices(row);
  return true;
}

bool ComplexSearchViewController::getFilter(QVFilter* filter, QString* errorText, int64_t* errorPosition) const {
  const CriterionRecord row = record();
  if (!row.getFilter(filter, errorText, errorPosition)) return false;
  CriterionRowDefaults::rememberFilterChoices(row);
  return true;
}

void ComplexSearchViewController::setupWithRecord(const CriterionRecord& row, bool clearString) {
  SelectTag(mFieldBtn, row.fieldTag);
  SelectTag(mOperatorBtn, int(row.queryOperator));
  setProximity(row.proximity);
  SelectTag(mAllOfFileTypePopup, row.fileType);
  SelectTag(mDateFilterFieldPopup, row.dateField);
  SelectTag(mDateFilterOperatorPopup, row.dateOperator);
  mDateFilterAgeField->setText(row.ageText);
  SelectTag(mDateFilterAgePopup, row.ageUnit);
  {
    const QSignalBlocker a(mDateFilterDatePicker), b(mDateFilterDateEndPicker);
    if (row.date.isValid()) mDateFilterDatePicker->setDate(row.date);
    if (row.endDate.isValid()) mDateFilterDateEndPicker->setDate(row.endDate);
  }
  SelectTag(mTextualFilterFieldPopup, row.textualField);
  SelectTag(mTextualFilterOperatorPopup, row.textualOperator);
  SetSelectedTagsMask(row.regexOptions, mTextualFilterRegexOptionsPopup);
  TokenItem(mTextualFilterRegexOptionsPopup)->setChecked(row.regexOptionsTokens);
  TokenItem(mTextualFilterStringOptionsPopup)->setChecked(row.stringOptionsTokens);
  const bool regex = row.textualOperator == 4 || row.textualOperator == 9;
  mHasTokenSeparator = regex ? row.regexOptionsTokens : row.stringOptionsTokens;
  applyOperatorTitles();
  if (row.fieldTag > 0)
    SetSelectedTagsMask(row.ignoreMask, mIgnorePopup);
  else
    SetSelectedTagsMask(row.ignoreMask, mTextualFilterStringOptionsPopup);
  // An attribute restored from a record is offered in the menu even when it is
  // not active.
  if (!row.attributeKey.isEmpty() && !mActiveSpotlightAttributes.contains(row.attributeKey))
    mActiveSpotlightAttributes.prepend(row.attributeKey);
  mCurrent.attributeKey = row.attributeKey;
  mSpotlightAttributesManager->updateSpotlightAttributePopup(mSpotlightFilterAttributePopup, row.attributeKey);
  if (row.attributeKey.isEmpty())
    mCurrent.attributeKey = mSpotlightAttributesManager->getSelectedAttributeInPopup(mSpotlightFilterAttributePopup);
  SelectTag(mFilterSpotlightAttributeOperatorPopup, row.attributeOperator);
  SelectTag(mFilterSpotlightAttributeUnitPopup, row.numberUnit > 0 ? row.numberUnit : 0);
  SelectTag(mFilterSpotlightAttributeDateUnitPopup, row.dateUnit >= 4 ? row.dateUnit : 4);
  mTextFld->setText(clearString ? QString() : row.text);
  installDynamicViews();
  updateCurrentQueryAndFilter();
}

void ComplexSearchViewController::setupWithQuery(const QVQuery& query, bool clearString) {
  CriterionRecord row = record();
  row.fieldTag = int32_t(query.searchFields);
  row.queryOperator = query.queryOperator;
  row.proximity = query.proximity;
  row.ignoreMask = query.exactStringIgnoreMask;
  row.text = QString::fromStdString(query.searchString);
  setupWithRecord(row, clearString);
  if (query.queryOperator == 7) SetSelectedTagsMask(query.exactStringIgnoreMask, mIgnorePopup);
  updateCurrentQueryAndFilter();
}

void ComplexSearchViewController::setupWithFilter(const QVFilter& filter) {
  CriterionRecord row = record();
  row.text = QString::fromStdString(filter.filterString);
  row.ignoreMask = uint32_t(filter.filterIgnoreMask);
  row.regexOptions = uint32_t(filter.filterRegexOptions);
  if (filter.filterKind == 200) {
    row.fieldTag = CriterionRecord::kFileTypeRow;
    row.fileType = filter.fileType;
  } else if (filter.filterKind >= 100) {
    row.fieldTag = CriterionRecord::kDateRow;
    row.dateField = filter.filterKind;
    row.dateOperator = filter.filterOperator;
    auto day = [](int64_t seconds, bool nextDay) {
      return QDateTime::fromSecsSinceEpoch(seconds + (nextDay ? -12 : 12) * 3600).date();
    };
    if (filter.filterOperator >= 102 && filter.filterOperator <= 104)
      row.date = day(filter.date, filter.filterOperator == 103);
    if (filter.filterOperator == 105) {
      row.date = day(filter.dateRangeStart, false);
      row.endDate = day(filter.dateRangeEnd, true);
    }
    if (filter.filterOperator == 100 || filter.filterOperator == 101)
      CriterionRecord::ageForSeconds(filter.ageInSeconds, &row.ageText, &row.ageUnit);
  } else if (filter.filterKind == 50) {
    row.fieldTag = CriterionRecord::kSpotlightRow;
    const QString key = CriterionRecord::spotlightKeyOfExpression(row.text);
    if (!key.isEmpty()) row.attributeKey = key;
    row.attributeOperator = filter.filterRegexResultOperator;
    if (SpotlightAttributesManager::GetTypeIDForSpotlightAttribute(row.attributeKey) ==
        SpotlightAttributesManager::kBooleanType)
      row.attributeOperator = filter.filterRegexResultValue == "0" ? -2 : -1;
    row.numberUnit = 0;
    row.dateUnit = 4;
    row.text = QString::fromStdString(filter.filterRegexResultValue);
  } else {
    row.fieldTag = CriterionRecord::kTextualRow;
    row.textualField = filter.filterKind;
    row.textualOperator = filter.filterOperator;
    const bool regex = filter.filterOperator == 4 || filter.filterOperator == 9;
    (regex ? row.regexOptionsTokens : row.stringOptionsTokens) = !filter.filterTokenSeparator.empty();
  }
  setupWithRecord(row);
}

bool ComplexSearchViewController::updateCurrentQueryAndFilter() {
  const CriterionRecord row = record();
  QVQuery query;
  QVFilter filter;
  const bool queryFlag = row.getQuery(&query);
  const bool filterFlag = row.getFilter(&filter);
  bool changed = queryFlag != mCurrentQueryFlag || filterFlag != mCurrentFilterFlag;
  if (!changed && queryFlag) {
    changed = query.searchString != mCurrentQuery.searchString || query.searchFields != mCurrentQuery.searchFields ||
              query.queryOperator != mCurrentQuery.queryOperator ||
              (query.queryOperator == 7 && query.exactStringIgnoreMask != mCurrentQuery.exactStringIgnoreMask) ||
              (query.queryOperator == 6 && query.proximity != mCurrentQuery.proximity);
  }
  if (!changed && filterFlag) {
    const QVFilter& old = mCurrentFilter;
    changed = filter.filterKind != old.filterKind || filter.filterOperator != old.filterOperator;
    if (!changed && filter.filterKind < 100) {
      const bool regex = filter.filterOperator == 4 || filter.filterOperator == 9;
      changed = filter.filterString != old.filterString ||
                filter.filterRegexResultOperator != old.filterRegexResultOperator ||
                filter.filterRegexResultValue != old.filterRegexResultValue ||
                filter.filterTokenSeparator != old.filterTokenSeparator ||
                (regex ? filter.filterRegexOptions != old.filterRegexOptions
                       : filter.filterIgnoreMask != old.filterIgnoreMask);
    } else if (!changed && filter.filterKind == 200) {
      changed = filter.fileType != old.fileType;
    } else if (!changed) {
      const int32_t op = filter.filterOperator;
      changed = ((op == 100 || op == 101) && filter.ageInSeconds != old.ageInSeconds) ||
                (op >= 102 && op <= 104 && filter.date != old.date) ||
                (op == 105 && (filter.dateRangeStart != old.dateRangeStart || filter.dateRangeEnd != old.dateRangeEnd));
    }
  }
  if (filterFlag && filter.filterKind == 101 && (!mCurrentFilterFlag || mCurrentFilter.filterKind != 101) && mHost)
    mHost->verifyCreationDatesOfCheckedIndexes();
  mCurrentQueryFlag = queryFlag;
  mCurrentFilterFlag = filterFlag;
  mCurrentQuery = query;
  mCurrentFilter = filter;
  return changed;
}
