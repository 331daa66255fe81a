/*
 * Shows the controls above a preview: the kind pop-up, the occurrences menu, the highlighting
 * progress and the commands menu. What the user picks goes to the PreviewController or to the
 * PreviewOccurrences object created here, and signals of the latter bring the new state back to
 * the widgets. The occurrences menu is filled lazily: listChanged just sets a flag, and the next
 * opening rebuilds the items if it is set.
 */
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
#include "preview/PreviewOccurrences.h"
#include "preview/PreviewPane.h"
#include "preview/SearchWordsButton.h"
#include "search/SearchTab.h"
#include "shell/SearchCenterController.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
constexpr int32_t kAltKeyCode = 58;
constexpr int kListedOccurrences = 200;
}  // namespace

// The occurrences object is a child of the bar and is deleted with it; its destructor then takes
// it off the preview if it is still registered there.
PreviewOwnerBar::PreviewOwnerBar(PreviewController* preview, SearchTab* tab, QWidget* parent)
    : QWidget(parent), mPreview(preview), mTab(tab), mOccurrences(new PreviewOccurrences(preview, true, this)) {
  setObjectName("previewOwnerBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);

  mKinds = new QComboBox(this);
  mKinds->setAccessibleName(Tr("Preview Kind"));
  // Screen readers name a pop-up by its chosen item; what it chooses is its description.
  mKinds->setAccessibleDescription(Tr("Preview Kind"));
  mKinds->setToolTip(Tr("Preview Kind"));
  // The kind is stored as item data, and the other methods read it from there instead of relying
  // on the row number.
  for (int kind = 0; kind < PreviewKinds::kKindCount; ++kind) mKinds->addItem(PreviewKinds::userName(kind), kind);
  // The activated signal comes from the user's choice alone, so showPreviewType can set the
  // current index without ending up in kindChosen again.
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
  // Availability depends on the document shown at the moment, so it is asked for each time the
  // menu opens.
  connect(commands, &QMenu::aboutToShow, this, &PreviewOwnerBar::validateCommands);
  // A click flips the tick of the action by itself; validateCommands sets it from the preview's
  // real state at the next opening.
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

  mOccurrences->setProgressBar(mProgress);
  // No widget is touched here, which keeps a long run of added hits cheap.
  connect(mOccurrences, &PreviewOccurrences::listChanged, this, [this] { mOccurrencesMenuNeedsUpdate = true; });
  connect(mOccurrences, &PreviewOccurrences::currentOccurrenceShown, this, &PreviewOwnerBar::showCurrentOccurrence);
  // Which kinds can be chosen is asked again once the search is over.
  connect(mOccurrences, &PreviewOccurrences::searchEnded, this, &PreviewOwnerBar::validateKinds);
  connect(mOccurrences, &PreviewOccurrences::previewTypeChanged, this, &PreviewOwnerBar::showPreviewType);
  // Both calls need the widgets and mOccurrences in place, and give the bar its state before the
  // first signal arrives.
  showCurrentOccurrence();
  validateKinds();
}

int PreviewOwnerBar::currentOccurrence() const { return mOccurrences->currentOccurrence(); }

const QStringList& PreviewOwnerBar::occurrenceExcerpts() const { return mOccurrences->excerpts(); }

const QList<int>& PreviewOwnerBar::searchWordsOccurrencesCount() const {
  return mOccurrences->searchWordsOccurrencesCount();
}

void PreviewOwnerBar::kindChosen(int index) {
  if (!mPreview) return;
  const int kind = mKinds->itemData(index).toInt();
  // Holding Alt while choosing asks for the kind temporarily.
  mPreview->changePreviewType(kind, SearchCenterController::keyIsDown(kAltKeyCode));
  validateKinds();
}

void PreviewOwnerBar::validateKinds() {
  const bool changeable = mPreview && mPreview->previewTypeCanBeChanged();
  mKinds->setEnabled(changeable);
  auto* model = qobject_cast<QStandardItemModel*>(mKinds->model());
  // The items can be disabled one by one just in a standard item model; with another model the
  // cast gives null and the loop does not run.
  for (int i = 0; model && mPreview && i < mKinds->count(); ++i)
    model->item(i)->setEnabled(
        mPreview->validateMenuItem(PreviewController::Command::ChangePreviewType, mKinds->itemData(i).toInt()));
}

void PreviewOwnerBar::validateCommands() {
  // Without a preview the check below is cut short and this value stays false, so the item loses
  // its tick.
  bool checked = false;
  mTextOnly->setEnabled(mPreview &&
                        mPreview->validateMenuItem(PreviewController::Command::ToggleTextOnly, 1, &checked));
  mTextOnly->setChecked(checked);
  mExport->setEnabled(mPreview &&
                      mPreview->validateMenuItem(PreviewController::Command::ExportDocumentWithHighlights, 0));
  mPrint->setEnabled(mPreview && mPreview->getContainerView() &&
                     mPreview->getContainerView()->viewerCommands()->canPrintDocument());
}

void PreviewOwnerBar::showCurrentOccurrence() {
  const qsizetype count = mOccurrences->excerpts().size();
  // The current hit counts from zero and is shown from one: index 2 of 10 hits reads “3/10”.
  mOccurrencesBtn->setText(count == 0 ? QStringLiteral("-")
                                      : QStringLiteral("%1/%2").arg(mOccurrences->currentOccurrence() + 1).arg(count));
  // With words but no hits the button stays usable, since the menu also holds the switches for the
  // words.
  mOccurrencesBtn->setEnabled(count > 0 || !mOccurrences->searchWords().isEmpty());
}

void PreviewOwnerBar::showPreviewType(int kind) {
  // A kind that is not in the list leaves the selection alone, but the tab is still told about it.
  const int index = mKinds->findData(kind);
  if (index >= 0) mKinds->setCurrentIndex(index);
  validateKinds();
  if (mTab) mTab->updatePreviewType(kind);
}

// Gives the menu up to date without its being opened, as aboutToShow would otherwise do.
QMenu* PreviewOwnerBar::occurrencesMenu() {
  rebuildOccurrencesMenu();
  return mOccurrencesMenu;
}

void PreviewOwnerBar::rebuildOccurrencesMenu() {
  if (!mOccurrencesMenuNeedsUpdate) return;
  // Clearing deletes the actions the menu owns, so no pointer to an old item may be kept across a
  // rebuild.
  mOccurrencesMenu->clear();
  SearchWordsButton::addWordItems(mOccurrencesMenu, *mOccurrences);
  mOccurrencesMenu->addSeparator();
  // A long document's thousands of hits would make a menu that takes seconds to open and
  // cannot be read: the hits around the current one are listed, the others counted.
  const QStringList& excerpts = mOccurrences->excerpts();
  const int current = mOccurrences->currentOccurrence();
  const int count = int(excerpts.size());
  // The window is centred on the current hit and pushed back inside the list at its ends. With
  // 1000 hits, current 500 lists 400 to 599, and current 950 would start at 850 but is held at
  // 800. With 150 hits the upper bound is 0 and all are listed.
  const int first = std::clamp(current - kListedOccurrences / 2, 0, std::max(0, count - kListedOccurrences));
  const int last = std::min(count, first + kListedOccurrences);
  if (first > 0) mOccurrencesMenu->addAction(Tr("%1 earlier occurrences").arg(first))->setEnabled(false);
  for (int k = first; k < last; ++k) {
    QAction* hit = mOccurrencesMenu->addAction(excerpts[k]);
    hit->setCheckable(true);
    hit->setChecked(k == current);
    // The leading 1 marks a hit, and k is its index among all hits, not its row in the menu.
    hit->setData(QVariantList{1, k});
  }
  if (last < count) mOccurrencesMenu->addAction(Tr("%1 later occurrences").arg(count - last))->setEnabled(false);
  mOccurrencesMenuNeedsUpdate = false;
}

void PreviewOwnerBar::occurrenceChosen(QAction* item) {
  const QVariantList what = item->data().toList();
  // Items that carry no pair, such as the lines counting earlier and later hits, are ignored.
  if (what.size() != 2) return;
  // A search word switched on or off (the document is highlighted again at once), or a hit.
  if (what[0].toInt() == 0) mOccurrences->toggleSearchWord(what[1].toInt());
  else mOccurrences->goToOccurrence(what[1].toInt());
}
