// CriterionRowMenus: the items of a criterion row's menus and the helpers over them.
#include "CriterionRowMenus.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>
#include <iterator>

#include "search/CriterionRecord.h"
#include "shell/SearchOperatorItems.h"
#include "toolkit/UserDefaults.h"

namespace {
// The context must equal the one in the QT_TRANSLATE_NOOP marks below; under another name the
// lookup finds nothing and the English text shows.
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
using CriterionRowMenus::Item;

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
// Comparisons of an attribute's value: 0 all types, 1–99 text, 100–199 regular expressions,
// 200–299 numbers, 300 and above dates, below 0 Booleans (the indexer's tags).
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
// NumberUnitFactor in CriterionRecord.cpp turns these tags into factors: 5 minutes become 300, 2
// millions become 2000000. Tag 0 leaves the text as typed, since the conversion needs a unit above
// 0. A new tag without a case there would multiply by 1.
const Item kNumberUnitItems[] = {
    {0, QT_TRANSLATE_NOOP("SearchPanelController", "as typed")},
    {2, QT_TRANSLATE_NOOP("SearchPanelController", "minutes")},
    {3, QT_TRANSLATE_NOOP("SearchPanelController", "hours")},
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "days")},
    {11, QT_TRANSLATE_NOOP("SearchPanelController", "thousands")},
    {12, QT_TRANSLATE_NOOP("SearchPanelController", "millions")},
    {13, QT_TRANSLATE_NOOP("SearchPanelController", "billions")},
};
// Tag 4 means no conversion here: ConvertSpotlightValue starts at 5, with 30.4375 days to a month
// and 365.25 to a year. The 4 in the number units is a different code and multiplies by 86400.
const Item kDateUnitItems[] = {
    {4, QT_TRANSLATE_NOOP("SearchPanelController", "days")},
    {5, QT_TRANSLATE_NOOP("SearchPanelController", "months")},
    {6, QT_TRANSLATE_NOOP("SearchPanelController", "years")},
};
// The tag goes into filterKind unchanged, so it shares one range of numbers with the textual
// fields, with 50 for Spotlight and with 200 for file types.
const Item kDateFieldItems[] = {
    {100, QT_TRANSLATE_NOOP("SearchPanelController", "Date")},
    {101, QT_TRANSLATE_NOOP("SearchPanelController", "Creation Date")},
};
// getFilter reads different fields of the row by tag: 100 and 101 take the age text and unit, 102
// to 104 the date, 105 both dates. From 106 on it passes the operator and sets no date.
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
// The tags index kAgeFactors in CriterionRecord.cpp, so both lists must keep the same order.
// getFilter clamps the unit to 0–3; a fifth unit needs that limit raised too.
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
}  // namespace

namespace CriterionRowMenus {

// Tags above 0 are bit masks that getQuery passes on as the fields to search: 254 is 255 without
// bit 1, Contents, and 36 is 32 plus 4. The entry with a null title divides them from the filter
// kinds.
Items fieldItems() { return kFieldItems; }
Items operatorItems() { return SearchOperatorItems::operators(); }
Items ignoreItems() { return SearchOperatorItems::ignoreOptions(); }
// checkRegularExpression reads the options as bits 1, 2, 4, 8 and 16. A mask from selectedTagsMask
// fits it when the item tags are those bits.
Items regexOptionItems() { return SearchOperatorItems::regexOptions(); }
Items textualFieldItems() { return kTextualFieldItems; }
// A negated operator is its plain one plus 5: 0 contains, 5 does not contain. getFilter treats 4
// and 9 as regular expressions, so renumbering them needs a change there. tagMenu does not split
// the titles at the bar.
Items textualOperatorItems() { return kTextualOperatorItems; }
// ConvertSpotlightValue rewrites some of these: -1 and -2 become 200 with the value 1 or 0, and
// 302 to 305 take their value from the row's dates in place of its text.
Items attributeOperatorItems() { return kAttributeOperatorItems; }
Items numberUnitItems() { return kNumberUnitItems; }
Items dateUnitItems() { return kDateUnitItems; }
Items dateFieldItems() { return kDateFieldItems; }
Items dateOperatorItems() { return kDateOperatorItems; }
Items ageUnitItems() { return kAgeUnitItems; }

// Type 1 gives htm and html. Types 8, 14 and 15 have an empty entry and give an empty list, as
// does a type outside the table. Long entries are several literals joined by the compiler, so each
// piece but the last must end in a space, or two extensions run together.
QStringList extensionsForItemType(int type) {
  if (type < 0 || type >= int(std::size(kItemTypeExtensions))) return {};
  return QString::fromLatin1(kItemTypeExtensions[type]).split(' ', Qt::SkipEmptyParts);
}

// The tag is kept as item data, where tagOf and selectTag look for it, so callers need not know an
// item's position. A parent, if given, deletes the box with itself.
QComboBox* tagMenu(QWidget* parent, Items items, const char* name) {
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

// A menu of check items (tags above 0) shown by a button; `tokenTitle` adds the token item
// (tag -1).
QToolButton* checkMenu(QWidget* parent, Items items, const char* name, const char* title) {
  // The token item is added on each call, whatever the arguments, and its title starts empty;
  // tokenItem returns the action so that a title can be set.
  auto* button = new QToolButton(parent);
  button->setText(Tr(title));
  button->setAccessibleName(Tr(name));
  button->setPopupMode(QToolButton::InstantPopup);
  // The button as parent is what frees the menu, because setMenu takes no ownership.
  auto* menu = new QMenu(button);
  for (const auto& [tag, itemTitle] : items) {
    QAction* action = menu->addAction(Tr(itemTitle));
    action->setData(tag);
    action->setCheckable(true);
  }
  menu->addSeparator();
  QAction* tokens = menu->addAction(QString());
  // A negative tag keeps the token switch out of the mask functions, which look at tags above 0.
  tokens->setData(-1);
  tokens->setCheckable(true);
  button->setMenu(menu);
  return button;
}

// An empty selection also reads as 0, which is a real tag in several menus, such as Path.
int tagOf(const QComboBox* menu) { return menu->currentData().toInt(); }
void selectTag(QComboBox* menu, int tag) {
  // A tag that is not in the menu leaves the selection as it was. A change emits
  // currentIndexChanged, so connected slots run as after a user's pick.
  const int index = menu->findData(tag);
  if (index >= 0) menu->setCurrentIndex(index);
}
QAction* tokenItem(const QToolButton* button) {
  for (QAction* a : button->menu()->actions())
    if (!a->isSeparator() && a->data().toInt() == -1) return a;
  return nullptr;
}

// The bitwise OR of the tags of the items that are on (tags above 0 only), and the reverse.
uint32_t selectedTagsMask(const QToolButton* button) {
  // With the items 1 and 4 on, the result is 5. The token item's -1, cast to unsigned, would set
  // every bit, so it has to be left out.
  uint32_t mask = 0;
  for (QAction* a : button->menu()->actions())
    if (a->isChecked() && a->data().toInt() > 0) mask |= uint32_t(a->data().toInt());
  return mask;
}
// Items whose bit is missing are switched off, not left alone. Bits without an item get lost: with
// items 1, 2 and 4, a mask of 9 turns on 1 alone and reads back as 1.
void setSelectedTagsMask(uint32_t mask, QToolButton* button) {
  for (QAction* a : button->menu()->actions())
    if (a->data().toInt() > 0) a->setChecked(mask & uint32_t(a->data().toInt()));
}

// How the separator shows in the token items' titles.
QString separatorDisplay() {
  const QString separator = UserDefaults::standardUserDefaults().stringForKey("StringSeparator");
  if (separator == "—") return Tr("“em dash” —");
  // Quotes make the extent of a separator with spaces visible; others, such as a semicolon, show
  // as they are. The quotes are part of the translated text, so a language can use its own.
  if (separator.contains(' ')) return Tr("“%1”").arg(separator);
  return separator;
}

}  // namespace CriterionRowMenus
