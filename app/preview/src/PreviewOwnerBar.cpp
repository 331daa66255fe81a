#include "preview/PreviewOwnerBar.h"

#include <QComboBox>
#include <algorithm>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QToolButton>

#include "preview/PreviewController.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"
#include "search/SearchTab.h"
#include "shell/SearchCenterController.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
constexpr int32_t kAltKeyCode = 58;
constexpr int kListedOccurrences = 200;
}  // namespace

PreviewOwnerBar::PreviewOwnerBar(PreviewController* preview, SearchTab* tab, QWidget* parent)
    : QWidget(parent), mPreview(preview), mTab(tab) {
  setObjectName("previewOwnerBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);

  mKinds = new QComboBox(this);
  mKinds->setAccessibleName(Tr("Preview Kind"));
  // Screen readers name a pop-up by its chosen item; what it chooses is its description.
  mKinds->setAccessibleDescription(Tr("Preview Kind"));
  mKinds->setToolTip(Tr("Preview Kind"));
  for (int kind = 0; kind < PreviewKinds::kKindCount; ++kind) mKinds->addItem(PreviewKinds::userName(kind), kind);
  connect(mKinds, &QComboBox::activated, this, &PreviewOwnerBar::kindChosen);
  layout->addWidget(mKinds);

  mOccurrencesBtn = new QToolButton(this);
  mOccurrencesBtn->setAccessibleName(Tr("Occurrences"));
  mOccurrencesBtn->setToolTip(Tr("Occurrences"));
  mOccurrencesBtn->setPopupMode(QToolButton::InstantPopup);
  mOccurrencesBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
  mOccurrencesMenu = new QMenu(mOccurrencesBtn);
  mOccurrencesMenu->setAccessibleName(Tr("Occurrences"));
  mOccurrencesBtn->setMenu(mOccurrencesMenu);
  // Hits arrive one by one while the document is highlighted: the menu is built once, as it opens.
  connect(mOccurrencesMenu, &QMenu::aboutToShow, this, &PreviewOwnerBar::rebuildOccurrencesMenu);
  connect(mOccurrencesMenu, &QMenu::triggered, this, &PreviewOwnerBar::occurrenceChosen);
  layout->addWidget(mOccurrencesBtn);

  mProgress = new QProgressBar(this);
  mProgress->setAccessibleName(Tr("Highlighting progress"));
  mProgress->setMaximumWidth(80);
  mProgress->setMaximumHeight(10);
  mProgress->setTextVisible(false);
  mProgress->setRange(0, 0);
  mProgress->hide();
  layout->addWidget(mProgress);
  layout->addStretch();

  mCommandsBtn = new QToolButton(this);
  mCommandsBtn->setText(QStringLiteral("⋯"));
  mCommandsBtn->setAccessibleName(Tr("Preview Commands"));
  mCommandsBtn->setToolTip(Tr("Preview Commands"));
  mCommandsBtn->setPopupMode(QToolButton::InstantPopup);
  auto* commands = new QMenu(mCommandsBtn);
  mTextOnly = commands->addAction(Tr("Show Text Only"));
  mTextOnly->setCheckable(true);
  mExport = commands->addAction(Tr("Export with Highlights…"));
  mPrint = commands->addAction(Tr("Print…"));
  connect(commands, &QMenu::aboutToShow, this, &PreviewOwnerBar::validateCommands);
  connect(mTextOnly, &QAction::triggered, this, [this] {
    if (mPreview) mPreview->toggleTextOnly();
  });
  connect(mExport, &QAction::triggered, this, [this] {
    if (mPreview) mPreview->exportDocumentWithHighlights();
  });
  connect(mPrint, &QAction::triggered, this, [this] {
    if (mPreview && mPreview->getContainerView()) mPreview->getContainerView()->viewerCommands()->printDocument();
  });
  mCommandsBtn->setMenu(commands);
  layout->addWidget(mCommandsBtn);

  clearOccurrencesList();
  validateKinds();
}

PreviewOwnerBar::~PreviewOwnerBar() {
  if (mPreview && mPreview->occurrencesController() == this) mPreview->setOccurrencesController(nullptr);
}

void PreviewOwnerBar::kindChosen(int index) {
  if (!mPreview) return;
  const int kind = mKinds->itemData(index).toInt();
  mPreview->changePreviewType(kind, SearchCenterController::keyIsDown(kAltKeyCode));
  validateKinds();
}

void PreviewOwnerBar::validateKinds() {
  const bool changeable = mPreview && mPreview->previewTypeCanBeChanged();
  mKinds->setEnabled(changeable);
  auto* model = qobject_cast<QStandardItemModel*>(mKinds->model());
  for (int i = 0; model && mPreview && i < mKinds->count(); ++i)
    model->item(i)->setEnabled(
        mPreview->validateMenuItem(PreviewController::Command::ChangePreviewType, mKinds->itemData(i).toInt()));
}

void PreviewOwnerBar::validateCommands() {
  bool checked = false;
  mTextOnly->setEnabled(mPreview &&
                        mPreview->validateMenuItem(PreviewController::Command::ToggleTextOnly, 1, &checked));
  mTextOnly->setChecked(checked);
  mExport->setEnabled(mPreview &&
                      mPreview->validateMenuItem(PreviewController::Command::ExportDocumentWithHighlights, 0));
  mPrint->setEnabled(mPreview && mPreview->getContainerView() &&
                     mPreview->getContainerView()->viewerCommands()->canPrintDocument());
}

void PreviewOwnerBar::animateProgress(bool animate) {
  mProgress->setRange(0, 0);
  mProgress->setVisible(animate);
  if (!animate) validateKinds();
}

void PreviewOwnerBar::determinateProgress(float done) {
  mProgress->setRange(0, 1000);
  mProgress->setValue(int(done * 1000));
  mProgress->show();
}

void PreviewOwnerBar::clearOccurrencesList() {
  mOccurrencesStrings.clear();
  mSearchWordsOccurrencesCount = QList<int>(mSearchWords.size(), 0);
  mOccurrencesCurrent = 0;
  mOccurrencesMenuNeedsUpdate = true;
  updateOccurrencesWidgets(-1);
}

void PreviewOwnerBar::setSearchWords(const QStringList& words) {
  // The same words again keep the ones the user switched off.
  if (words != mSearchWords) {
    mSearchWords = words;
    mSearchWordsHighlightFlags = QList<bool>(words.size(), true);
    mSearchWordsOccurrencesCount = QList<int>(words.size(), 0);
  }
  mOccurrencesMenuNeedsUpdate = true;
  if (mPreview) mPreview->highlightWords(mSearchWordsHighlightFlags, false);
}

void PreviewOwnerBar::updateOccurrencesWidgets(int32_t index) {
  if (index >= 0 && index != mOccurrencesCurrent) {
    mOccurrencesCurrent = index;
    mOccurrencesMenuNeedsUpdate = true;
  }
  const qsizetype count = mOccurrencesStrings.size();
  mOccurrencesBtn->setText(count == 0 ? QStringLiteral("-")
                                      : QStringLiteral("%1/%2").arg(mOccurrencesCurrent + 1).arg(count));
  mOccurrencesBtn->setEnabled(count > 0 || !mSearchWords.isEmpty());
}

void PreviewOwnerBar::goToOccurrence(int32_t index) {
  updateOccurrencesWidgets(index);
  mOccurrencesMenuNeedsUpdate = true;
  if (mPreview) mPreview->goToOccurrence(mOccurrencesCurrent);
}

void PreviewOwnerBar::addOccurrence(const QString& excerpt, HitExtractor::Range, uint32_t, const QRectF&,
                                    int64_t searchItemIdx) {
  mOccurrencesStrings << excerpt;
  mOccurrencesMenuNeedsUpdate = true;
  if (searchItemIdx >= 0 && searchItemIdx < mSearchWordsOccurrencesCount.size())
    ++mSearchWordsOccurrencesCount[searchItemIdx];
}

void PreviewOwnerBar::updatePreviewType(int32_t kind) {
  const int index = mKinds->findData(kind);
  if (index >= 0) mKinds->setCurrentIndex(index);
  validateKinds();
  if (mTab) mTab->updatePreviewType(kind);
}

QMenu* PreviewOwnerBar::occurrencesMenu() {
  rebuildOccurrencesMenu();
  return mOccurrencesMenu;
}

void PreviewOwnerBar::rebuildOccurrencesMenu() {
  if (!mOccurrencesMenuNeedsUpdate) return;
  mOccurrencesMenu->clear();
  for (int i = 0; i < mSearchWords.size(); ++i) {
    const int count = mSearchWordsOccurrencesCount.value(i);
    QAction* word = mOccurrencesMenu->addAction(count > 0 ? QStringLiteral("%1 (%2)").arg(mSearchWords[i]).arg(count)
                                                          : mSearchWords[i]);
    word->setCheckable(true);
    word->setChecked(mSearchWordsHighlightFlags.value(i, true));
    word->setData(QVariantList{0, i});
  }
  mOccurrencesMenu->addSeparator();
  // A long document's thousands of hits would make a menu that takes seconds to open and
  // cannot be read: the hits around the current one are listed, the others counted.
  const int count = int(mOccurrencesStrings.size());
  const int first = std::clamp(mOccurrencesCurrent - kListedOccurrences / 2, 0, std::max(0, count - kListedOccurrences));
  const int last = std::min(count, first + kListedOccurrences);
  if (first > 0) mOccurrencesMenu->addAction(Tr("%1 earlier occurrences").arg(first))->setEnabled(false);
  for (int k = first; k < last; ++k) {
    QAction* hit = mOccurrencesMenu->addAction(mOccurrencesStrings[k]);
    hit->setCheckable(true);
    hit->setChecked(k == mOccurrencesCurrent);
    hit->setData(QVariantList{1, k});
  }
  if (last < count) mOccurrencesMenu->addAction(Tr("%1 later occurrences").arg(count - last))->setEnabled(false);
  mOccurrencesMenuNeedsUpdate = false;
}

void PreviewOwnerBar::occurrenceChosen(QAction* item) {
  const QVariantList what = item->data().toList();
  if (what.size() != 2 || !mPreview) return;
  const int index = what[1].toInt();
  if (what[0].toInt() == 0) {
    // A search word switched on or off: the document is highlighted again at once.
    if (index < mSearchWordsHighlightFlags.size())
      mSearchWordsHighlightFlags[index] = !mSearchWordsHighlightFlags[index];
    mOccurrencesMenuNeedsUpdate = true;
    mPreview->highlightWords(mSearchWordsHighlightFlags, true);
    return;
  }
  updateOccurrencesWidgets(index);
  mOccurrencesMenuNeedsUpdate = true;
  mPreview->goToOccurrence(mOccurrencesCurrent);
}
