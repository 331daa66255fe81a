/*
 * Fills a pane with facts about the selected search rows in two stages. What the search already
 * knows is shown at once; the disk's facts and the document's attributes arrive later and refine
 * it. showRows opens a new run by raising mRun and resetting the content tag, and factsRead and
 * receivedContentForPath drop answers whose run or tag no longer matches. Both late paths end in
 * attributeChosen, which picks the text of the kind field from mAttributeValues or, failing that,
 * mKindString.
 */
#include "preview/InfoViewController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QtConcurrent>
#include <algorithm>

#include "search/SearchTab.h"
#include "search/SpotlightAttributesManager.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
constexpr int kOwnItems = 2;  // "Kind" and the separator before the document's attributes

// An invalid date gives an empty text, so a file system that keeps no creation time leaves the
// field blank.
QString DateText(const QDateTime& date) {
  return date.isValid() ? QLocale().toString(date.toLocalTime(), QLocale::ShortFormat) : QString();
}

QLabel* Field(QWidget* parent, const QString& name) {
  auto* label = new QLabel(parent);
  label->setAccessibleName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // File names and tags may contain markup characters; as plain text they are shown literally.
  label->setTextFormat(Qt::PlainText);
  return label;
}
}  // namespace

InfoViewController::InfoViewController(SearchTab* tab, QWidget* parent) : QWidget(parent), mTab(tab) {
  setObjectName("infoPane");
  auto* form = new QFormLayout(this);
  form->setContentsMargins(6, 4, 6, 4);
  form->setVerticalSpacing(2);
  mPath = Field(this, Tr("Path"));
  mPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
  mAttributes = new QComboBox(this);
  mAttributes->setAccessibleName(Tr("Show"));
  mAttributes->setAccessibleDescription(Tr("What the kind field shows"));
  mAttributes->addItem(Tr("Kind"));
  mAttributes->insertSeparator(1);
  mKind = Field(this, Tr("Kind"));
  mSize = Field(this, Tr("Size"));
  mCreated = Field(this, Tr("Created"));
  mModified = Field(this, Tr("Modified"));
  mTags = Field(this, Tr("Tags"));
  form->addRow(Tr("Path:"), mPath);
  form->addRow(mAttributes, mKind);
  form->addRow(Tr("Size:"), mSize);
  form->addRow(Tr("Created:"), mCreated);
  form->addRow(Tr("Modified:"), mModified);
  form->addRow(Tr("Tags:"), mTags);
  mLastSelectedAttribute = UserDefaults::standardUserDefaults().stringForKey("LastSelectedSpotlightAttribute");
  // activated comes only from the user's choice, not from setCurrentIndex, so selections made by
  // the code never overwrite the stored attribute.
  connect(mAttributes, &QComboBox::activated, this, [this](int index) { attributeChosen(index, true); });
  connect(&mFacts, &QFutureWatcherBase::finished, this, &InfoViewController::factsRead);
}

InfoViewController::~InfoViewController() {
  if (mContentReceiverRegistered && mTab) mTab->unregisterContentReceiver(this);
}

// Shortens the common start character by character, then cuts it back to the last slash so that no
// half name remains. "/a/bc/x" and "/a/bd/y" share "/a/b", which becomes "/a/" and an ellipsis. If
// all paths are equal, the path comes back whole, without the ellipsis.
QString InfoViewController::commonPath(const QStringList& paths) {
  if (paths.isEmpty()) return {};
  QString common = paths.first();
  bool cut = false;
  for (const QString& path : paths.mid(1)) {
    if (path == common) continue;
    qsizetype n = 0;
    while (n < common.size() && n < path.size() && common[n] == path[n]) ++n;
    common.truncate(n);
    cut = true;
  }
  if (!cut) return common;
  const qsizetype slash = common.lastIndexOf('/');
  if (slash >= 0) common.truncate(slash + 1);
  return common + QChar(0x2026);
}

// Entries are separated by U+2016, and key and value by the first U+FF1D, so a value may contain
// that sign again. Entries without it are skipped.
QList<InfoViewController::Attribute> InfoViewController::parseAttributes(const QString& text) {
  const SpotlightAttributeCatalogue& catalogue = SpotlightAttributesManager::GetAllSpotlightAttributes();
  QList<Attribute> attributes;
  for (const QString& part : text.split(QChar(0x2016), Qt::SkipEmptyParts)) {
    const qsizetype equals = part.indexOf(QChar(0xFF1D));
    if (equals < 0) continue;
    Attribute attribute;
    attribute.key = part.left(equals);
    attribute.value = part.mid(equals + 1);
    attribute.name = catalogue.value(attribute.key).name;
    attributes << attribute;
  }
  // Attributes with a catalogue name come first, sorted by name, then the others sorted by key.
  // The empty name is what marks the second group, so the keys may be filled in as names only
  // after the sort.
  std::stable_sort(attributes.begin(), attributes.end(), [](const Attribute& a, const Attribute& b) {
    if (a.name.isEmpty() != b.name.isEmpty()) return !a.name.isEmpty();
    return (a.name.isEmpty() ? a.key : a.name).localeAwareCompare(b.name.isEmpty() ? b.key : b.name) < 0;
  });
  for (Attribute& attribute : attributes)
    if (attribute.name.isEmpty()) attribute.name = attribute.key;
  return attributes;
}

void InfoViewController::updateInfo(const QList<int>& rows) {
  const QVSearchRef search = mTab ? mTab->search() : nullptr;
  QList<InfoRow> described;
  QMap<QVSourceRef, bool> reachableBySource;  // each source's infos read once
  for (int row : rows) {
    const char* path = nullptr;
    uint64_t size = 0;
    QVSourceRef source = nullptr;
    // A row without match infos or a path is left out of the list, yet it still counts in the
    // number passed to showRows.
    if (!search ||
        !QVGetMatchInfos(search, row, 1, nullptr, &path, nullptr, nullptr, nullptr, nullptr, &size, nullptr, &source,
                         nullptr, nullptr, nullptr, nullptr, nullptr) ||
        !path)
      continue;
    if (source && !reachableBySource.contains(source)) {
      QVSourceInfos infos;
      QVGetSourceInfos(source, &infos);
      reachableBySource.insert(source, infos.filesReachable == 1);
    }
    // A row without a source counts as not reachable, which keeps showRows from reading the disk
    // for the selection.
    described.append({QString::fromUtf8(path), size, reachableBySource.value(source, false)});
  }
  showRows(described, int(rows.size()), rows.size() == 1 ? rows.first() : -1);
}

// Everything of the previous selection is cleared before anything new is set, because the late
// answers may never come and old values would then stay on show.
void InfoViewController::showRows(const QList<InfoRow>& described, int selectedCount, int contentRow) {
  ++mRun;
  // A read already under way is not interrupted by this. factsRead therefore checks the run as
  // well; when no new read starts, the watcher still carries the old run number and fails that
  // check.
  mFacts.cancel();
  // Zero means that no content is awaited; receivedContentForPath refuses it.
  mRequestMatchContentTag = 0;
  mSingleRow = selectedCount == 1;
  mKindString.clear();
  mAttributeValues.clear();
  while (mAttributes->count() > kOwnItems) mAttributes->removeItem(kOwnItems);
  mAttributes->setCurrentIndex(0);
  for (QLabel* field : {mPath, mKind, mSize, mCreated, mModified, mTags}) field->clear();
  QStringList paths;
  uint64_t total = 0;
  bool allReachable = true;
  for (const InfoRow& row : described) {
    paths << row.path;
    total += row.size;
    allReachable = allReachable && row.reachable;
  }
  if (selectedCount > 0) mSize->setText(FileSizeFormatter::stringForFileSize(total));
  mPath->setText(commonPath(paths));
  mPath->setToolTip(mPath->text());
  if (selectedCount > 1) {
    mKindString = Tr("%1 items").arg(IntegerFormatter::stringForIntegerValue(selectedCount));
    // Index 0 carries no key and the attributes are gone by now, so the kind field shows the item
    // count.
    attributeChosen(0, false);
  }
  // The first file as the disk has it: its own size, dates, kind and tags.
  if (!described.isEmpty() && allReachable) {
    mFacts.setProperty("run", QVariant::fromValue(mRun));
    // The size of all files but the first, as the search knows it. With 10, 20 and 30 this is 50;
    // if the disk then says 12 for the first, factsRead shows 62.
    mFacts.setProperty("others", QVariant::fromValue(qulonglong(total - described.first().size)));
    mFacts.setFuture(QtConcurrent::run(&InfoFileFacts::read, described.first().path));
  }
  if (mSingleRow && contentRow >= 0 && mTab && mTab->search()) {
    // Registered on first need and only once; the destructor undoes it.
    if (!mContentReceiverRegistered) mTab->registerContentReceiver(this);
    mContentReceiverRegistered = true;
    mRequestMatchContentTag = QVRequestMatchContent(mTab->search(), contentRow, 1, true);
  }
}

void InfoViewController::factsRead() {
  // The cancel check must come before result(), which needs a future that has a result.
  if (mFacts.property("run").toULongLong() != mRun || mFacts.isCanceled()) return;
  const InfoFileFacts facts = mFacts.result();
  if (facts.found) {
    mSize->setText(FileSizeFormatter::stringForFileSize(facts.size + mFacts.property("others").toULongLong()));
    // For several files only the total size is refined, since the dates, tags and kind belong to
    // the first file alone.
    if (mSingleRow) {
      mCreated->setText(DateText(facts.created));
      mModified->setText(DateText(facts.modified));
      mTags->setText(facts.tags.join(", "));
      mKindString = facts.kind;
      // Goes through attributeChosen so that an attribute on show is not replaced by the kind.
      attributeChosen(mAttributes->currentIndex(), false);
    }
  }
  emit factsShown();
}

void InfoViewController::receivedContentForPath(const QString&, int64_t, uint64_t, const QString&, const QString&,
                                                const QString&, const QString&, const QString&,
                                                const QString& spotlightMetadata, const QString&, const QString&,
                                                uint32_t tag) {
  if (tag == 0 || tag != mRequestMatchContentTag) return;
  showAttributes(spotlightMetadata);
}

void InfoViewController::showAttributes(const QString& spotlightMetadata) {
  mAttributeValues.clear();
  while (mAttributes->count() > kOwnItems) mAttributes->removeItem(kOwnItems);
  for (const Attribute& attribute : parseAttributes(spotlightMetadata)) {
    mAttributeValues.insert(attribute.key, attribute.value);
    mAttributes->addItem(attribute.name, attribute.key);
  }
  attributeChosen(mAttributes->currentIndex(), false);
}

// Sets the kind field for the item at index. A user's choice is stored; otherwise the remembered
// attribute takes precedence over index if the document has it.
void InfoViewController::attributeChosen(int index, bool byUser) {
  QString key = mAttributes->itemData(index).toString();
  if (byUser) {
    // "Kind" has no key, so choosing it stores an empty one and ends the preference for an
    // attribute.
    mLastSelectedAttribute = key;
    UserDefaults::standardUserDefaults().setString("LastSelectedSpotlightAttribute", key);
  } else if (!mLastSelectedAttribute.isEmpty()) {
    // The attribute chosen once stays chosen for every document that has it.
    const int remembered = mAttributes->findData(mLastSelectedAttribute);
    if (remembered >= 0) {
      mAttributes->setCurrentIndex(remembered);
      key = mLastSelectedAttribute;
    }
  }
  // The separator is replaced in a copy; mAttributeValues keeps the value as it was received.
  if (!key.isEmpty() && mAttributeValues.contains(key))
    mKind->setText(QString(mAttributeValues.value(key)).replace(QChar(0x299A), QStringLiteral(" \u2027 ")));
  else
    mKind->setText(mKindString);
}
