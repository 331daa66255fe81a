// ComplexSearchViewController: building the row's controls and menus, showing the ones its
// kind needs, and reading the row as a CriterionRecord.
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

#include "CriterionRowMenus.h"
#include "search/CriterionRowDefaults.h"
#include "search/SearchTabAppearance.h"
#include "search/SpotlightAttributesManager.h"
#include "shell/CategoryNames.h"
#include "toolkit/UserDefaults.h"

namespace {
// Looks the string up in the "SearchPanelController" translation context, so a new text in this
// row needs its translation there and not under this class's own name.
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
using namespace CriterionRowMenus;
}  // namespace

// The order here matters. Defaults are registered before the active attributes are read, the
// controls exist before buildMenus connects them, and the attributes manager exists before
// setupWithRecord fills the attribute menu through it. The manager receives a pointer to
// mActiveSpotlightAttributes, so later changes to that list are shared with it.
ComplexSearchViewController::ComplexSearchViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("complexSearchView");
  CriterionRowDefaults::registerDefaults();
  mActiveSpotlightAttributes = CriterionRowDefaults::activeSpotlightAttributes();
  buildControls();
  buildMenus();
  mSpotlightAttributesManager = new SpotlightAttributesManager(&mActiveSpotlightAttributes, this);
  std::vector<SpotlightAttributesManager::FileKind> kinds;
  // Covers types 0 to 19, the same range as the item type menu in buildControls. The two loops
  // have to grow together.
  for (int type = 0; type < 20; ++type)
    kinds.push_back({CategoryNames::typeName(uint32_t(type)), extensionsForItemType(type)});
  mSpotlightAttributesManager->setFilenameExtensionsForFileKinds(std::move(kinds));
  // An empty key means that no attribute was picked, so the menu is refilled around the current
  // one. Otherwise the key goes into mCurrent before installDynamicViews, which picks the
  // operators from the type of that key.
  connect(mSpotlightAttributesManager, &SpotlightAttributesManager::attributeChosen, this, [this](const QString& key) {
    mSpotlightAttributesManager->updateSpotlightAttributePopup(mSpotlightFilterAttributePopup,
                                                               key.isEmpty() ? mCurrent.attributeKey : key);
    if (!key.isEmpty()) mCurrent.attributeKey = key;
    installDynamicViews();
    performSearchIfModified(true);
  });
  // With search-as-you-type on this is false, and performSearchIfModified then emits
  // searchRequested by itself. With it off, changes just update the stored query and filter.
  mSearchButtonVisible = !UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType");
  // A new row starts from the last choices, on the first field.
  CriterionRecord last = CriterionRowDefaults::presetForTag(255);
  last.fileType = int32_t(UserDefaults::standardUserDefaults().integerForKey("complexLastAllOfFileType"));
  // The text is cleared, so a new row takes over the earlier choices but not the earlier words.
  setupWithRecord(last, true);
  // The height is fixed from the delete button, so swapping the controls in between does not
  // change the height of the row.
  setFixedHeight(mDeleteBtn->sizeHint().height() + 6 + 4);
}

ComplexSearchViewController::~ComplexSearchViewController() = default;

// Creates the controls of all row kinds once, as children of the row, which therefore owns them.
// Just the field menu, the filler and the delete button enter the layout here. The others stay
// hidden until installDynamicViews places them, so their values survive a change of kind.
void ComplexSearchViewController::buildControls() {
  mLayout = new QHBoxLayout(this);
  mLayout->setContentsMargins(6, 2, 6, 2);
  mLayout->setSpacing(4);
  mFieldBtn = tagMenu(this, fieldItems(), "Criterion field");
  for (int i = 0; i < mFieldBtn->count(); ++i) {
    const QString name = SearchTabAppearance::fieldChoiceImageName(mFieldBtn->itemData(i).toInt());
    if (!name.isEmpty()) mFieldBtn->setItemIcon(i, SearchTabAppearance::fieldChoiceImage(name));
  }
  mLayout->addWidget(mFieldBtn);

  mOperatorBtn = tagMenu(this, operatorItems(), "Criterion operator");
  mProximitySlider = new ProximitySlider(this);
  mProximitySlider->setFixedWidth(110);
  mProximitySlider->setAccessibleName(Tr("Maximum distance between the words"));
  mIgnorePopup = checkMenu(this, ignoreItems(), "Differences to ignore", "Ignore");
  mTextFld = new QLineEdit(this);
  mTextFld->setClearButtonEnabled(true);
  mTextFld->setMinimumWidth(120);
  mFillerFld = new QWidget(this);
  mFillerFld->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  mAllOfFileTypePopup = new QComboBox(this);
  mAllOfFileTypePopup->setAccessibleName(Tr("Item type"));
  // -1 stands for any type and lies outside the real types 0 to 19.
  mAllOfFileTypePopup->addItem(Tr("Any Type"), -1);
  for (int type = 0; type < 20; ++type) mAllOfFileTypePopup->addItem(CategoryNames::typeName(uint32_t(type)), type);
  mTextualFilterFieldPopup = tagMenu(this, textualFieldItems(), "Filtered text");
  mTextualFilterOperatorPopup = tagMenu(this, textualOperatorItems(), "Text comparison");
  mTextualFilterStringOptionsPopup = checkMenu(this, ignoreItems(), "Text options", "Options");
  mTextualFilterRegexOptionsPopup = checkMenu(this, regexOptionItems(), "Regular expression options", "Options");
  mSpotlightFilterAttributePopup = new QComboBox(this);
  mSpotlightFilterAttributePopup->setAccessibleName(Tr("Metadata attribute"));
  mSpotlightFilterAttributePopup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  mSpotlightFilterAttributePopup->insertSeparator(0);
  // The integer 50 marks this entry as a command. Attribute entries are read as string keys, which
  // is why the handler in buildMenus checks the data's type as well as its value.
  mSpotlightFilterAttributePopup->addItem(Tr("Other…"), 50);
  mFilterSpotlightAttributeOperatorPopup = tagMenu(this, attributeOperatorItems(), "Attribute comparison");
  mFilterSpotlightAttributeUnitPopup = tagMenu(this, numberUnitItems(), "Number unit");
  mFilterSpotlightAttributeDateUnitPopup = tagMenu(this, dateUnitItems(), "Time unit");
  mDateFilterFieldPopup = tagMenu(this, dateFieldItems(), "Date kind");
  mDateFilterOperatorPopup = tagMenu(this, dateOperatorItems(), "Date comparison");
  mDateFilterAgeField = new QLineEdit(this);
  mDateFilterAgeField->setFixedWidth(60);
  mDateFilterAgeField->setAccessibleName(Tr("Age"));
  mDateFilterAgePopup = tagMenu(this, ageUnitItems(), "Age unit");
  mDateFilterDatePicker = new QDateEdit(QDate::currentDate(), this);
  mDateFilterDatePicker->setCalendarPopup(true);
  mDateFilterDatePicker->setAccessibleName(Tr("Date"));
  mDateFilterDateEndPicker = new QDateEdit(QDate::currentDate(), this);
  mDateFilterDateEndPicker->setCalendarPopup(true);
  mDateFilterDateEndPicker->setAccessibleName(Tr("End date"));
  // A control that belongs to some row kinds but not all has to be listed here. Qt shows a child
  // together with its parent unless it was hidden explicitly, so a control left out would appear
  // outside the layout.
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
  // The filler has stretch 1 and pushes the delete button to the right edge in rows without a text
  // field.
  mLayout->addWidget(mFillerFld, 1);

  mDeleteBtn = new QToolButton(this);
  mDeleteBtn->setText("−");
  mDeleteBtn->setAutoRaise(true);
  mLayout->addWidget(mDeleteBtn);
  // Needs the text field, both menus and the delete button, so it comes after their creation. The
  // number is a start value until setRowNumber is called again.
  setRowNumber(1);
  setFocusProxy(mTextFld);
}

// The menus are connected through activated, which Qt emits for user choices and not for
// setCurrentIndex. Filling a row from code therefore does not run these handlers. Handlers that
// change which controls are needed call installDynamicViews before they search, because record()
// takes the units from what is shown.
void ComplexSearchViewController::buildMenus() {
  // Operator items are enabled and disabled by the row only.
  connect(mFieldBtn, qOverload<int>(&QComboBox::activated), this, [this] { searchOnFieldsChanged(true); });
  connect(mOperatorBtn, qOverload<int>(&QComboBox::activated), this, [this] { operatorChanged(true); });
  // During a drag the intermediate values are skipped and sliderReleased does the search once.
  // Keyboard steps arrive while the slider is not down and search at once.
  connect(mProximitySlider, &QSlider::valueChanged, this, [this] {
    if (mProximitySlider->isSliderDown()) return;
    performSearchIfModified(true);
  });
  connect(mProximitySlider, &QSlider::sliderReleased, this, [this] { performSearchIfModified(true); });
  for (QToolButton* options : {mIgnorePopup, mTextualFilterStringOptionsPopup, mTextualFilterRegexOptionsPopup}) {
    connect(options->menu(), &QMenu::triggered, this, [this, options] {
      // The ignore menu of exact strings plays no part in token separation. In the other two
      // menus, a change of the separator item also changes the wording of the operators.
      if (options != mIgnorePopup) {
        mHasTokenSeparator = tokenItem(options)->isChecked();
        applyOperatorTitles();
      }
      performSearchIfModified(true);
    });
  }
  connect(mAllOfFileTypePopup, qOverload<int>(&QComboBox::activated), this, [this] { performSearchIfModified(true); });
  connect(mTextualFilterFieldPopup, qOverload<int>(&QComboBox::activated), this, [this] { installDynamicViews(); });
  connect(mTextualFilterOperatorPopup, qOverload<int>(&QComboBox::activated), this, [this] {
    const int op = tagOf(mTextualFilterOperatorPopup);
    // Operators 4 and 9 use the regular expression menu, the others the string menu. Going from
    // operator 0 to 4 swaps the menus, so the separator choice is copied into the one about to be
    // shown and is not lost.
    tokenItem(op == 4 || op == 9 ? mTextualFilterRegexOptionsPopup : mTextualFilterStringOptionsPopup)
        ->setChecked(mHasTokenSeparator);
    applyOperatorTitles();
    installDynamicViews();
    performSearchIfModified(true);
  });
  connect(mSpotlightFilterAttributePopup, qOverload<int>(&QComboBox::activated), this, [this] {
    const QVariant data = mSpotlightFilterAttributePopup->currentData();
    if (data.typeId() == QMetaType::Int && data.toInt() == 50) {
      // The menu now shows "Other…", so the current attribute is selected again before the sheet
      // opens. The new choice comes back later through attributeChosen, and a cancelled sheet
      // leaves the menu correct.
      mSpotlightAttributesManager->updateSpotlightAttributePopup(mSpotlightFilterAttributePopup, mCurrent.attributeKey);
      mSpotlightAttributesManager->manageSpotlightAttributesSheetFromWindow(window());
      return;
    }
    // Stored before installDynamicViews, which reads the key to decide which operators fit.
    mCurrent.attributeKey = data.toString();
    installDynamicViews();
    performSearchIfModified(true);
  });
  for (QComboBox* menu : {mFilterSpotlightAttributeOperatorPopup, mDateFilterOperatorPopup}) {
    connect(menu, qOverload<int>(&QComboBox::activated), this, [this, menu] {
      // The operator decides which value controls exist, for example one date for 104 and two for
      // 105.
      installDynamicViews();
      if (menu == mDateFilterOperatorPopup) makeFirstResponderAndSelect(false);
      performSearchIfModified(true);
    });
  }
  // These menus do not affect which controls are shown, so the layout is left alone.
  for (QComboBox* menu : {mFilterSpotlightAttributeUnitPopup, mFilterSpotlightAttributeDateUnitPopup,
                          mDateFilterFieldPopup, mDateFilterAgePopup})
    connect(menu, qOverload<int>(&QComboBox::activated), this, [this] { performSearchIfModified(true); });
  // dateChanged is emitted for setDate calls too, unlike activated, so setupWithRecord blocks the
  // signals while it fills the pickers.
  for (QDateEdit* picker : {mDateFilterDatePicker, mDateFilterDateEndPicker})
    connect(picker, &QDateEdit::dateChanged, this, [this] { performSearchIfModified(true); });
  // textEdited reports typing and not setText, so text set from code starts no search here.
  connect(mTextFld, &QLineEdit::textEdited, this, [this] { performSearchIfModified(true); });
  connect(mTextFld, &QLineEdit::returnPressed, this, &ComplexSearchViewController::returnPressed);
  connect(mDateFilterAgeField, &QLineEdit::returnPressed, this, &ComplexSearchViewController::returnPressed);
  connect(mDeleteBtn, &QToolButton::clicked, this, [this] { emit removeRequested(this); });

  // Each textual operator title holds both wordings, without and with tokens.
  for (int i = 0; i < mTextualFilterOperatorPopup->count(); ++i) {
    // A title "A|B" gives "A" for plain values and "B" for separated values. A title without
    // exactly one bar gives two empty strings, which keeps both lists aligned with the menu's
    // indexes. This has to run before the first applyOperatorTitles, which overwrites the titles
    // with one half and loses the bar.
    const QStringList parts = mTextualFilterOperatorPopup->itemText(i).split('|');
    mTextualFilterOperatorNoTokenNames << (parts.size() == 2 ? parts[0] : QString());
    mTextualFilterOperatorTokenNames << (parts.size() == 2 ? parts[1] : QString());
  }
  const QString display = separatorDisplay();
  for (QToolButton* options : {mTextualFilterStringOptionsPopup, mTextualFilterRegexOptionsPopup})
    tokenItem(options)->setText(Tr("Values Separated by %1").arg(display));
  applyOperatorTitles();
}

// Switches the titles between the two wordings according to mHasTokenSeparator. The tags and the
// selected item stay as they are. An empty name means the title has one wording, and it is left
// untouched.
void ComplexSearchViewController::applyOperatorTitles() {
  for (int i = 0; i < mTextualFilterOperatorPopup->count(); ++i) {
    const QStringList& names =
        mHasTokenSeparator ? mTextualFilterOperatorTokenNames : mTextualFilterOperatorNoTokenNames;
    if (i < names.size() && !names[i].isEmpty()) mTextualFilterOperatorPopup->setItemText(i, names[i]);
  }
}

// The number goes into the accessible names, so a screen reader can tell otherwise identical rows
// apart. It is not drawn in the row.
void ComplexSearchViewController::setRowNumber(int number) {
  mRowNumber = number;
  mTextFld->setAccessibleName(Tr("Text of criterion %1").arg(number));
  mFieldBtn->setAccessibleName(Tr("Field of criterion %1").arg(number));
  mOperatorBtn->setAccessibleName(Tr("Operator of criterion %1").arg(number));
  mDeleteBtn->setAccessibleName(Tr("Remove criterion %1").arg(number));
  mDeleteBtn->setToolTip(Tr("Remove this criterion"));
}

// A value above 0 is the field set of a query, the same value as QVQuery::searchFields. The other
// kinds of row are recognized by the CriterionRecord constants.
int ComplexSearchViewController::fieldTag() const { return tagOf(mFieldBtn); }

// Rebuilds the middle of the row from the current menu choices, and can be called repeatedly. It
// fills mShown, which record() and firstKeyView() read, so it has to run after a change of field,
// operator or attribute and before either of them. It does not compare or search.
void ComplexSearchViewController::installDynamicViews() {
  for (QWidget* view : mShown) {
    // Removing a widget from a layout neither hides nor deletes it, so it is hidden here and keeps
    // its value for the next time.
    mLayout->removeWidget(view);
    view->hide();
  }
  mShown.clear();
  const int tag = fieldTag();
  bool filler = true;
  if (tag > 0) {
    const int op = tagOf(mOperatorBtn);
    mShown << mOperatorBtn;
    // The distance counts for operator 6 and the ignored differences for operator 7.
    // updateCurrentQueryAndFilter compares them under the same two operators.
    if (op == 6) mShown << mProximitySlider;
    if (op == 7) mShown << mIgnorePopup;
    mShown << mTextFld;
    filler = false;
  } else if (tag == CriterionRecord::kFileTypeRow) {
    mShown << mAllOfFileTypePopup;
  } else if (tag == CriterionRecord::kTextualRow) {
    const int op = tagOf(mTextualFilterOperatorPopup);
    const bool regex = op == 4 || op == 9;
    QToolButton* options = regex ? mTextualFilterRegexOptionsPopup : mTextualFilterStringOptionsPopup;
    // The attribute branch hides this item in the same string menu, so it has to be brought back
    // for a text row.
    tokenItem(options)->setVisible(true);
    mShown << mTextualFilterFieldPopup << mTextualFilterOperatorPopup << options << mTextFld;
    filler = false;
  } else if (tag == CriterionRecord::kDateRow) {
    const int op = tagOf(mDateFilterOperatorPopup);
    mShown << mDateFilterFieldPopup << mDateFilterOperatorPopup;
    // Operators 100 and 101 take an age with a unit, 102 to 104 one date, and 105 a start and an
    // end date.
    if (op == 100 || op == 101)
      mShown << mDateFilterAgeField << mDateFilterAgePopup;
    else if (op >= 102 && op <= 104)
      mShown << mDateFilterDatePicker;
    else if (op == 105)
      mShown << mDateFilterDatePicker << mDateFilterDateEndPicker;
  } else if (tag == CriterionRecord::kSpotlightRow) {
    // Runs first because it can replace an operator that does not fit the attribute, and the
    // operator read next decides the value controls.
    showSpotlightOperatorItems();
    const int op = tagOf(mFilterSpotlightAttributeOperatorPopup);
    mShown << mSpotlightFilterAttributePopup << mFilterSpotlightAttributeOperatorPopup;
    // The operator's number range selects the value editor: 1 to 99 text with string options, 100
    // to 199 a regular expression, 200 to 299 a number with its unit, from 300 on dates. Zero and
    // negative operators need no value and leave the filler visible.
    if (op >= 1 && op <= 99) {
      // Separated values do not apply to an attribute, so the item is unchecked as well as hidden.
      // Otherwise record() would still report a choice the user cannot see.
      tokenItem(mTextualFilterStringOptionsPopup)->setChecked(false);
      tokenItem(mTextualFilterStringOptionsPopup)->setVisible(false);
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
    // Inserting from position 1 keeps the views before the filler and the delete button. An exact
    // string row gets the operator at 1, the ignore menu at 2 and the text field at 3. The text
    // field takes the spare width, and the filler is hidden in those rows so that the two do not
    // share it.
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

// Hides the operators that do not match the type of the current attribute, in the menu's list view
// and without removing them, so their indexes stay stable. A type of 0 leaves all operators
// available.
void ComplexSearchViewController::showSpotlightOperatorItems() {
  const int type = SpotlightAttributesManager::GetTypeIDForSpotlightAttribute(mCurrent.attributeKey);
  auto fits = [type](int tag) {
    if (type == 0 || tag == 0) return true;
    if (tag < 0) return type == SpotlightAttributesManager::kBooleanType;
    // Includes the regular expression operators 100 to 199, which compare strings too.
    if (tag < 200) return type == SpotlightAttributesManager::kStringType;
    if (tag < 300) return type == SpotlightAttributesManager::kNumberType;
    return type == SpotlightAttributesManager::kDateType;
  };
  auto* view = qobject_cast<QListView*>(mFilterSpotlightAttributeOperatorPopup->view());
  int firstShown = -1;
  for (int i = 0; i < mFilterSpotlightAttributeOperatorPopup->count(); ++i) {
    const bool shown = fits(mFilterSpotlightAttributeOperatorPopup->itemData(i).toInt());
    if (view) view->setRowHidden(i, !shown);
    // Index 0 is skipped as a replacement, so a misfit moves on to a later item that fits.
    if (shown && i >= 1 && firstShown < 0) firstShown = i;
  }
  const int current = mFilterSpotlightAttributeOperatorPopup->currentIndex();
  // With a number attribute and operator 3, 3 is below 200 and fits strings only, so the selection
  // moves to the replacement. setCurrentIndex does not emit activated, so this does not call back
  // into installDynamicViews.
  if (current >= 0 && !fits(mFilterSpotlightAttributeOperatorPopup->itemData(current).toInt()) && firstShown >= 0)
    mFilterSpotlightAttributeOperatorPopup->setCurrentIndex(firstShown);
}

// Reads the hidden controls as well, so the record carries the choices of the other row kinds and
// they survive a trip through setupWithRecord.
CriterionRecord ComplexSearchViewController::record() const {
  CriterionRecord row;
  row.fieldTag = fieldTag();
  row.queryOperator = uint32_t(tagOf(mOperatorBtn));
  row.proximity = mProximitySlider->proximity();
  row.text = mTextFld->text();
  row.fileType = tagOf(mAllOfFileTypePopup);
  row.dateField = tagOf(mDateFilterFieldPopup);
  row.dateOperator = tagOf(mDateFilterOperatorPopup);
  row.ageText = mDateFilterAgeField->text();
  row.ageUnit = tagOf(mDateFilterAgePopup);
  row.date = mDateFilterDatePicker->date();
  row.endDate = mDateFilterDateEndPicker->date();
  row.textualField = tagOf(mTextualFilterFieldPopup);
  row.textualOperator = tagOf(mTextualFilterOperatorPopup);
  // Taken from mCurrent and not from the menu, whose current entry can briefly be "Other…".
  row.attributeKey = mCurrent.attributeKey;
  row.attributeOperator = tagOf(mFilterSpotlightAttributeOperatorPopup);
  // -1 says that no unit applies. Without the test, a unit left in a hidden menu would be reported
  // for an attribute that has none.
  row.numberUnit = mShown.contains(mFilterSpotlightAttributeUnitPopup) ? tagOf(mFilterSpotlightAttributeUnitPopup) : -1;
  row.dateUnit =
      mShown.contains(mFilterSpotlightAttributeDateUnitPopup) ? tagOf(mFilterSpotlightAttributeDateUnitPopup) : -1;
  row.regexOptions = selectedTagsMask(mTextualFilterRegexOptionsPopup);
  row.regexOptionsTokens = tokenItem(mTextualFilterRegexOptionsPopup)->isChecked();
  row.stringOptionsTokens = tokenItem(mTextualFilterStringOptionsPopup)->isChecked();
  // The exact-string ignore bits of a query row; the string options of a filter row.
  row.ignoreMask =
      row.fieldTag > 0 ? selectedTagsMask(mIgnorePopup) : selectedTagsMask(mTextualFilterStringOptionsPopup);
  return row;
}

// Remembers the choices for later rows once the record gives a valid query.
// updateCurrentQueryAndFilter asks the record directly, so mere editing does not change the
// remembered choices.
bool ComplexSearchViewController::getQuery(QVQuery* query) const {
  const CriterionRecord row = record();
  if (!row.getQuery(query)) return false;
  CriterionRowDefaults::rememberQueryChoices(row);
  return true;
}

// The filter counterpart of getQuery. On failure the record's error text and position are passed
// on and nothing is remembered.
bool ComplexSearchViewController::getFilter(QVFilter* filter, QString* errorText, int64_t* errorPosition) const {
  const CriterionRecord row = record();
  if (!row.getFilter(filter, errorText, errorPosition)) return false;
  CriterionRowDefaults::rememberFilterChoices(row);
  return true;
}

// Sets every control from the record, then rebuilds the row and stores its query and filter as the
// current ones. The row thus counts as unmodified afterwards, and the next performSearchIfModified
// reacts to later changes.
void ComplexSearchViewController::setupWithRecord(const CriterionRecord& row, bool clearString) {
  selectTag(mFieldBtn, row.fieldTag);
  selectTag(mOperatorBtn, int(row.queryOperator));
  mProximitySlider->setProximity(row.proximity);
  selectTag(mAllOfFileTypePopup, row.fileType);
  selectTag(mDateFilterFieldPopup, row.dateField);
  selectTag(mDateFilterOperatorPopup, row.dateOperator);
  mDateFilterAgeField->setText(row.ageText);
  selectTag(mDateFilterAgePopup, row.ageUnit);
  {
    const QSignalBlocker a(mDateFilterDatePicker), b(mDateFilterDateEndPicker);
    // An invalid date leaves the picker on the day it already shows.
    if (row.date.isValid()) mDateFilterDatePicker->setDate(row.date);
    if (row.endDate.isValid()) mDateFilterDateEndPicker->setDate(row.endDate);
  }
  selectTag(mTextualFilterFieldPopup, row.textualField);
  selectTag(mTextualFilterOperatorPopup, row.textualOperator);
  setSelectedTagsMask(row.regexOptions, mTextualFilterRegexOptionsPopup);
  tokenItem(mTextualFilterRegexOptionsPopup)->setChecked(row.regexOptionsTokens);
  tokenItem(mTextualFilterStringOptionsPopup)->setChecked(row.stringOptionsTokens);
  // Both menus have a separator item, and the one belonging to the operator decides the wording.
  const bool regex = row.textualOperator == 4 || row.textualOperator == 9;
  mHasTokenSeparator = regex ? row.regexOptionsTokens : row.stringOptionsTokens;
  applyOperatorTitles();
  // The record has one mask for two menus. It goes to the menu this kind of row uses, and the
  // other menu keeps its choice.
  if (row.fieldTag > 0)
    setSelectedTagsMask(row.ignoreMask, mIgnorePopup);
  else
    setSelectedTagsMask(row.ignoreMask, mTextualFilterStringOptionsPopup);
  // An attribute restored from a record is offered in the menu even when it is not active.
  if (!row.attributeKey.isEmpty() && !mActiveSpotlightAttributes.contains(row.attributeKey))
    mActiveSpotlightAttributes.prepend(row.attributeKey);
  // Comes after the prepend above, because the manager fills the menu from the shared list. If the
  // record has no key, the attribute the menu ends up showing is adopted, so that mCurrent and the
  // menu agree.
  mCurrent.attributeKey = row.attributeKey;
  mSpotlightAttributesManager->updateSpotlightAttributePopup(mSpotlightFilterAttributePopup, row.attributeKey);
  if (row.attributeKey.isEmpty())
    mCurrent.attributeKey = mSpotlightAttributesManager->getSelectedAttributeInPopup(mSpotlightFilterAttributePopup);
  selectTag(mFilterSpotlightAttributeOperatorPopup, row.attributeOperator);
  // record() reports -1 for a unit that is not shown, and no menu item is meant by that. It
  // becomes 0 here, and a time unit below 4 becomes 4.
  selectTag(mFilterSpotlightAttributeUnitPopup, row.numberUnit > 0 ? row.numberUnit : 0);
  selectTag(mFilterSpotlightAttributeDateUnitPopup, row.dateUnit >= 4 ? row.dateUnit : 4);
  mTextFld->setText(clearString ? QString() : row.text);
  installDynamicViews();
  updateCurrentQueryAndFilter();
}

// Starts from the present record, so the filter choices of the row stay as they were and just the
// query part is replaced.
void ComplexSearchViewController::setupWithQuery(const QVQuery& query, bool clearString) {
  CriterionRecord row = record();
  row.fieldTag = int32_t(query.searchFields);
  row.queryOperator = query.queryOperator;
  row.proximity = query.proximity;
  row.ignoreMask = query.exactStringIgnoreMask;
  row.text = QString::fromStdString(query.searchString);
  setupWithRecord(row, clearString);
  if (query.queryOperator == 7) setSelectedTagsMask(query.exactStringIgnoreMask, mIgnorePopup);
  // The mask was set after setupWithRecord stored its query, so the stored query is refreshed. A
  // stale one would make the next comparison report a change.
  updateCurrentQueryAndFilter();
}

// Picks the row kind from filterKind: 200 is the item type, other values from 100 up are dates, 50
// is an attribute and the rest is text. The test for 200 has to come before the one for 100 and
// above.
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
    // Moves a midnight to the middle of the wanted day. A start of 1 May 00:00 plus 12 hours falls
    // on 1 May. An end stored as 10 May 00:00 minus 12 hours falls on 9 May, the last day
    // included. The half day also absorbs a one-hour clock change.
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
    // The key is read from the filter's expression while row.text still holds it. Below, row.text
    // is replaced by the value to compare with. If no key is found, the row's present attribute
    // stays.
    const QString key = CriterionRecord::spotlightKeyOfExpression(row.text);
    if (!key.isEmpty()) row.attributeKey = key;
    row.attributeOperator = filter.filterRegexResultOperator;
    // A yes-or-no attribute has its value in the operator: "0" becomes -2 and any other value -1.
    if (SpotlightAttributesManager::GetTypeIDForSpotlightAttribute(row.attributeKey) ==
        SpotlightAttributesManager::kBooleanType)
      row.attributeOperator = filter.filterRegexResultValue == "0" ? -2 : -1;
    // The units come from the row's earlier state and would rescale the filter's value, so they
    // are reset.
    row.numberUnit = 0;
    row.dateUnit = 4;
    row.text = QString::fromStdString(filter.filterRegexResultValue);
  } else {
    row.fieldTag = CriterionRecord::kTextualRow;
    row.textualField = filter.filterKind;
    row.textualOperator = filter.filterOperator;
    // The presence of a separator is noted for the menu this operator uses. The flag of the other
    // menu is kept.
    const bool regex = filter.filterOperator == 4 || filter.filterOperator == 9;
    (regex ? row.regexOptionsTokens : row.stringOptionsTokens) = !filter.filterTokenSeparator.empty();
  }
  setupWithRecord(row);
}

// Replaces the stored query and filter with those of the controls and tells whether a search would
// differ. Settings the operator does not use are left out: a new distance counts under operator 6
// but not under operator 2. The stored copies are replaced even when nothing relevant changed.
bool ComplexSearchViewController::updateCurrentQueryAndFilter() {
  const CriterionRecord row = record();
  QVQuery query;
  QVFilter filter;
  const bool queryFlag = row.getQuery(&query);
  const bool filterFlag = row.getFilter(&filter);
  // Becoming valid or invalid is a change in itself. If a side is invalid both before and now, its
  // contents are not compared.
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
    // Kinds below 100 are the text and attribute filters. The regular expression options matter
    // for operators 4 and 9, the ignore mask for the others.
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
      // Compares the values the date operator uses. With 105, a different single date is ignored
      // and a different start or end counts.
      changed = ((op == 100 || op == 101) && filter.ageInSeconds != old.ageInSeconds) ||
                (op >= 102 && op <= 104 && filter.date != old.date) ||
                (op == 105 && (filter.dateRangeStart != old.dateRangeStart || filter.dateRangeEnd != old.dateRangeEnd));
    }
  }
  // Asks the host when the row turns to kind 101, not on each later edit. It has to come before
  // the assignments below, which overwrite the previous kind it looks at.
  if (filterFlag && filter.filterKind == 101 && (!mCurrentFilterFlag || mCurrentFilter.filterKind != 101) && mHost)
    mHost->verifyCreationDatesOfCheckedIndexes();
  mCurrentQueryFlag = queryFlag;
  mCurrentFilterFlag = filterFlag;
  mCurrentQuery = query;
  mCurrentFilter = filter;
  return changed;
}
