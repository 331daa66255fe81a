/*
 * Lets the user rename, reorder, remove and, for templates, tick the entries of one bookmark list,
 * working on copies until Save. The constructor copies the engine's list into mBookmarks, which
 * keeps its order and size afterwards; moves and removals touch only the rows of mList, and each
 * row carries its index into mBookmarks. On Save, edited() walks the rows as shown, joins each
 * with its copy, and save() hands the result to the engine. Cancel leaves the engine's list as it
 * was.
 */
#include "search/TemplatesEditor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchWindow", english); }

constexpr int kIndexRole = Qt::UserRole;  // the row's place in the list as read

// An unnamed bookmark shows its first query's text; with neither name nor query the title is
// empty. edited() compares row texts with this same result to tell whether a row was renamed.
QString TitleOf(const QVBookmark& bookmark) {
  QString title = QString::fromStdString(bookmark.name);
  if (title.isEmpty() && !bookmark.queries.empty())
    title = QString::fromStdString(bookmark.queries.front().searchString);
  return title;
}

QPushButton* Button(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  // Push buttons in a dialog are auto-default, so Enter could otherwise press Move Up or Remove.
  button->setAutoDefault(false);
  return button;
}
}  // namespace

TemplatesEditor::TemplatesEditor(int32_t kind, QWidget* parent) : QDialog(parent), mKind(kind) {
  const bool templates = kind == 1;
  setWindowTitle(templates ? Tr("Edit Templates") : Tr("Edit Bookmarks"));
  // Without an engine or a list the dialog opens empty. Null entries are skipped, so the indexes
  // count the copies, not the engine's entries.
  if (sSearchCenterRef)
    if (const std::vector<QVBookmark*>* list = QVGetBookmarks(sSearchCenterRef, kind))
      for (const QVBookmark* b : *list)
        if (b) mBookmarks.push_back(*b);

  auto* layout = new QVBoxLayout(this);
  auto* hint = new QLabel(
      templates ? Tr("Double-click a template to rename it.") : Tr("Double-click a bookmark to rename it."), this);
  layout->addWidget(hint);
  auto* row = new QHBoxLayout;
  mList = new QListWidget(this);
  mList->setAccessibleName(templates ? Tr("Templates") : Tr("Bookmarks"));
  for (size_t i = 0; i < mBookmarks.size(); ++i) {
    auto* item = new QListWidgetItem(TitleOf(mBookmarks[i]), mList);
    item->setData(kIndexRole, int(i));
    if (mBookmarks[i].kind != 1) continue;  // a folder keeps its name
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The tick marks the template new tabs start from (one at most).
    if (templates) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // Set before itemChanged is connected below, so filling the list does not run keepOneTicked.
      item->setCheckState(mBookmarks[i].defaultTemplate ? Qt::Checked : Qt::Unchecked);
    }
  }
  row->addWidget(mList, 1);
  auto* buttons = new QVBoxLayout;
  mUp = Button(Tr("Move Up"), this);
  mDown = Button(Tr("Move Down"), this);
  mRemove = Button(Tr("Remove"), this);
  buttons->addWidget(mUp);
  buttons->addWidget(mDown);
  buttons->addWidget(mRemove);
  buttons->addStretch(1);
  row->addLayout(buttons);
  layout->addLayout(row);
  if (templates) {
    mStartFromDefault = new QCheckBox(Tr("New tabs start from the ticked template"), this);
    mStartFromDefault->setChecked(UserDefaults::standardUserDefaults().boolForKey("AlwaysUseSystemMenuTemplate"));
    layout->addWidget(mStartFromDefault);
  }
  auto* box = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  layout->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, [this] {
    save();
    accept();
  });
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(mUp, &QPushButton::clicked, this, [this] { moveSelected(-1); });
  connect(mDown, &QPushButton::clicked, this, [this] { moveSelected(1); });
  connect(mRemove, &QPushButton::clicked, this, &TemplatesEditor::removeSelected);
  connect(mList, &QListWidget::currentRowChanged, this, &TemplatesEditor::updateButtons);
  connect(mList, &QListWidget::itemChanged, this, &TemplatesEditor::keepOneTicked);
  mList->setCurrentRow(mBookmarks.empty() ? -1 : 0);
  // With an empty list setCurrentRow(-1) changes nothing and emits no signal, so this call is what
  // disables the buttons.
  updateButtons();
  resize(460, 320);
}

std::vector<QVBookmark> TemplatesEditor::edited() const {
  std::vector<QVBookmark> result;
  for (int r = 0; r < mList->count(); ++r) {
    const QListWidgetItem* item = mList->item(r);
    // If B of A, B, C was moved up, the rows carry 1, 0, 2 and the copies come out as B, A, C. The
    // copy of a removed row is not reached.
    QVBookmark b = mBookmarks[size_t(item->data(kIndexRole).toInt())];
    // A name left as the first query's text stays unnamed (the menu shows that text anyway).
    if (item->text() != TitleOf(b)) b.name = item->text().trimmed().toStdString();
    if (mKind == 1 && b.kind == 1) b.defaultTemplate = item->checkState() == Qt::Checked;
    result.push_back(std::move(b));
  }
  return result;
}

void TemplatesEditor::save() {
  if (!sSearchCenterRef) return;
  QVSetBookmarks(sSearchCenterRef, mKind, edited());
  // The checkbox is created for templates only; saving bookmarks leaves this setting alone.
  if (mStartFromDefault)
    UserDefaults::standardUserDefaults().setBool("AlwaysUseSystemMenuTemplate", mStartFromDefault->isChecked());
  QVWriteSearchCenterSettings(sSearchCenterRef);
}

void TemplatesEditor::moveSelected(int by) {
  const int from = mList->currentRow();
  const int to = from + by;
  // The bounds are tested before the row is taken out. With 3 rows, moving row 1 down gives 2,
  // which after the take is the end of the 2 remaining rows; moving row 2 down gives 3 and stops
  // here.
  if (from < 0 || to < 0 || to >= mList->count()) return;
  QListWidgetItem* item = mList->takeItem(from);
  mList->insertItem(to, item);
  // Taking the row out made a neighbour current; this lets repeated clicks keep moving the same
  // entry.
  mList->setCurrentRow(to);
}

void TemplatesEditor::removeSelected() {
  const int row = mList->currentRow();
  if (row < 0) return;
  delete mList->takeItem(row);
  // The current row can change while the removed row is still counted, so the buttons are set
  // again from the final count.
  updateButtons();
}

void TemplatesEditor::keepOneTicked(QListWidgetItem* ticked) {
  // itemChanged also reports renames and unticking; an unticked row needs no work, which allows
  // having no default at all.
  if (!ticked || ticked->checkState() != Qt::Checked) return;
  // Each setCheckState below would emit itemChanged and enter this slot again.
  const QSignalBlocker blocker(mList);
  for (int r = 0; r < mList->count(); ++r)
    if (QListWidgetItem* item = mList->item(r); item != ticked && (item->flags() & Qt::ItemIsUserCheckable))
      item->setCheckState(Qt::Unchecked);
}

void TemplatesEditor::updateButtons() {
  const int row = mList->currentRow();
  mUp->setEnabled(row > 0);
  mDown->setEnabled(row >= 0 && row + 1 < mList->count());
  mRemove->setEnabled(row >= 0);
}
