/*
 * Runs a modal window in which the user walks the server's folders and picks an item, or a folder
 * and a name when saving. The selection lives in RemoteBrowserColumnView and the listings in
 * RemoteBrowserColumns; updateColumns passes the first to the second and the result back to the
 * view. updateButtons then sets the OK button, whose state accept goes by. run drives the whole:
 * list, show, preselect the requested path, wait, then read the selected item.
 */
#include "RemoteFileBrowserDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "NewRemoteFolderDialog.h"
#include "RemoteBrowserColumnView.h"
#include "RemoteBrowserStrings.h"
#include "searchcenter/QVCollections.h"
#include "settings/RemoteFileBrowser.h"
#include "shell/SearchCenterController.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/FoundationAdditions.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/WindowFrameAutosave.h"

namespace {
// The wait for a path check or a folder creation, in seconds.
constexpr int32_t kCheckTimeout = 10;

std::string Joined(const std::string& folder, const QString& name) {
  // The engine does the joining; a null result becomes an empty string, as a std::string cannot be
  // built from null.
  const char* joined = nullptr;
  QVConcatPathAndFilename(sSearchCenterRef, folder.c_str(), name.toUtf8().constData(), &joined);
  return joined ? joined : "";
}
}  // namespace

RemoteFileBrowserDialog::RemoteFileBrowserDialog(const Request& request, QWidget* parent)
    : QDialog(parent), mRequest(request), mColumns(request.server, request.invisible) {
  setObjectName(QStringLiteral("RemoteBrowser"));
  setWindowModality(Qt::ApplicationModal);
  buildWindow(request);
}

void RemoteFileBrowserDialog::buildWindow(const Request& request) {
  setWindowTitle(request.showSaveAsField ? RemoteBrowserTr::tr("Save on the Server")
                                         : RemoteBrowserTr::tr("Files on the Server"));
  auto* layout = new QVBoxLayout(this);

  auto* saveRow = new QHBoxLayout;
  mSaveAsLabelFld = new QLabel(RemoteBrowserTr::tr("Save As:"), this);
  mSaveAsFilenameFld = new QLineEdit(this);
  mSaveAsFilenameFld->setAccessibleName(RemoteBrowserTr::tr("Name"));
  mSaveAsLabelFld->setBuddy(mSaveAsFilenameFld);
  saveRow->addStretch(1);
  saveRow->addWidget(mSaveAsLabelFld);
  saveRow->addWidget(mSaveAsFilenameFld, 2);
  saveRow->addStretch(1);
  layout->addLayout(saveRow);

  // The view keeps a reference to the choice, so it gets the one in the member mRequest, which
  // lives as long as the dialog.
  mBrowser = new RemoteBrowserColumnView(mRequest.choice, this);
  mBrowser->setMinimumSize(430, 260);
  layout->addWidget(mBrowser, 1);

  auto* buttons = new QHBoxLayout;
  mNewFolderButton = new QPushButton(RemoteBrowserTr::tr("New Folder…"), this);
  mNewFolderButton->setAutoDefault(false);
  mSpinningIndicator = new QProgressBar(this);
  mSpinningIndicator->setRange(0, 0);
  mSpinningIndicator->setTextVisible(false);
  mSpinningIndicator->setFixedSize(64, 10);
  mSpinningIndicator->setAccessibleName(RemoteBrowserTr::tr("Listing the folder"));
  // Keeps the room of the hidden spinner, so that the buttons do not shift when a listing starts
  // or ends.
  QSizePolicy keepSpace = mSpinningIndicator->sizePolicy();
  keepSpace.setRetainSizeWhenHidden(true);
  mSpinningIndicator->setSizePolicy(keepSpace);
  mSpinningIndicator->hide();
  auto* cancel = new QPushButton(LocalizableTr::tr("Cancel"), this);
  cancel->setAutoDefault(false);
  const QString title = request.action == RemoteFileBrowser::kActionOpen   ? LocalizableTr::tr("Open")
                        : request.action == RemoteFileBrowser::kActionSave ? LocalizableTr::tr("Save")
                                                                           : RemoteBrowserTr::tr("Choose");
  mOKButton = new QPushButton(title, this);
  mOKButton->setDefault(true);
  buttons->addWidget(mNewFolderButton);
  buttons->addWidget(mSpinningIndicator);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(mOKButton);
  layout->addLayout(buttons);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(mOKButton, &QPushButton::clicked, this, &RemoteFileBrowserDialog::accept);
  connect(mNewFolderButton, &QPushButton::clicked, this, &RemoteFileBrowserDialog::newFolder);
  connect(mBrowser, &RemoteBrowserColumnView::selectionChanged, this, [this] {
    if (!mSelectingPath) browserSelectionChanged();
  });
  connect(mBrowser, &RemoteBrowserColumnView::activated, this, &RemoteFileBrowserDialog::accept);
  // The wait for a listing blocks the main thread: the spinner is drawn before it starts.
  connect(&mColumns, &RemoteBrowserColumns::listingStarted, this, [this] {
    mSpinningIndicator->show();
    // repaint draws at once, whereas show alone waits for the event loop, which stands still
    // during the listing.
    if (isVisible()) mSpinningIndicator->repaint();
  });
  connect(&mColumns, &RemoteBrowserColumns::listingFinished, mSpinningIndicator, &QWidget::hide);

  if (request.showSaveAsField) {
    // Connected before setText, so a default name already runs updateButtons; mBrowser and both
    // buttons must exist by then.
    connect(mSaveAsFilenameFld, &QLineEdit::textChanged, this, &RemoteFileBrowserDialog::updateButtons);
    mSaveAsFilenameFld->setText(request.defaultFilename);
  } else {
    FoundationAdditions::setHiddenWithConstraints(mSaveAsLabelFld, true);
    FoundationAdditions::setHiddenWithConstraints(mSaveAsFilenameFld, true);
  }
  if (!request.allowNewFolder) mNewFolderButton->hide();
}

QString RemoteFileBrowserDialog::filename() const { return mSaveAsFilenameFld->text(); }

QString RemoteFileBrowserDialog::savePath() const {
  const BrowserItem* folder = findSelectedItem();
  return folder ? QString::fromStdString(Joined(folder->path, filename())) : QString("");
}

void RemoteFileBrowserDialog::placeWindow() {
  resize(sizeHint().expandedTo(QSize(720, 440)));
  QRect frame(QPoint(), size());
  frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
  setGeometry(frame);
  WindowFrameAutosave::setFrameAutosaveName(this, QStringLiteral("RemoteBrowser"));
}

QString RemoteFileBrowserDialog::run() {
  // Lists the top level, as nothing is selected yet. selectPath comes after show, so that the
  // spinner can be seen while deeper folders are fetched.
  browserSelectionChanged();
  placeWindow();
  show();
  selectPath(mRequest.selecting);
  if (mRequest.showSaveAsField) {
    mSaveAsFilenameFld->setFocus();
    mSaveAsFilenameFld->selectAll();
  } else if (QListView* list = mBrowser->columnList(qMax(0, mBrowser->selectedColumn()))) {
    list->setFocus();
  }
  const int code = exec();
  hide();
  if (code != QDialog::Accepted) return QString();
  const BrowserItem* item = findSelectedItem();
  return item ? QString::fromStdString(item->path) : QString();
}

void RemoteFileBrowserDialog::updateColumns() {
  // The rows refer to the listings the view shows now, so the columns are updated from them first
  // and the view refreshed right after; otherwise rows and items would no longer match.
  mColumns.update(mBrowser->selectedRows());
  mBrowser->showColumns(mColumns);
}

void RemoteFileBrowserDialog::browserSelectionChanged() {
  updateColumns();
  updateButtons();
}

void RemoteFileBrowserDialog::updateButtons() {
  const BrowserItem* item = findSelectedItem();
  bool enabled = item && mRequest.choice.confirmable(*item);
  // When saving, the folder must be chosen and the name make one item inside it.
  if (mRequest.showSaveAsField) enabled = enabled && RemoteBrowserChoice::isPlainName(filename());
  mOKButton->setEnabled(enabled);
  // A new folder goes into the folder listed last (the top level is not a folder).
  mNewFolderButton->setEnabled(!mColumns.isEmpty() && !mColumns.last().path.empty());
}

const BrowserItem* RemoteFileBrowserDialog::findItemAtColumn(int column, int row) const {
  return mColumns.itemAt(column, row);
}

// The rightmost selection wins: "/data" in column 0 and "/data/a.txt" in column 1 give the file.
// With none, column and row are both -1 and itemAt answers null. The pointer reaches into mColumns
// and must not be kept across an update.
const BrowserItem* RemoteFileBrowserDialog::findSelectedItem() const {
  const int column = mBrowser->selectedColumn();
  return findItemAtColumn(column, mBrowser->selectedRow(column));
}

// For "/data/music", column 0 gives the row "/data", whose listing becomes column 1; that gives
// "/data/music" and adds column 2, where no row fits. If "music" is missing, "/data" stays
// selected. An empty path matches no row.
void RemoteFileBrowserDialog::selectPath(const QString& path) {
  if (path.isNull()) return;
  const std::string target = path.toStdString();
  mSelectingPath = true;
  updateColumns();
  // count() is read anew on each pass, since updateColumns can add a column inside the loop.
  for (int c = 0; c < mColumns.count(); ++c) {
    const int row = RemoteBrowserColumns::rowLeadingToPath(mColumns.column(c), target);
    if (row < 0) continue;
    mBrowser->selectRow(row, c);
    // A folder selected lists its column, so that the walk follows the path down.
    updateColumns();
  }
  mSelectingPath = false;
  browserSelectionChanged();
}

void RemoteFileBrowserDialog::accept() {
  // A double click gets here without the button, for instance on a folder when only files may be
  // chosen, so the button's state is checked again.
  if (!mOKButton->isEnabled()) return;
  if (mRequest.showSaveAsField && !confirmSaveTarget()) return;
  QDialog::accept();
}

// Returns true when the save may go on. A check that fails or finds nothing passes without a
// question, an existing file is left to the user, and another existing item is refused after an
// alert.
bool RemoteFileBrowserDialog::confirmSaveTarget() {
  if (!findSelectedItem()) return false;
  const QByteArray joined = savePath().toUtf8();
  bool exists = false, isFolder = false, isFile = false;
  if (!QVServerCheckPath(mRequest.server, joined.constData(), &exists, &isFolder, &isFile, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, kCheckTimeout) ||
      !exists) {
    return true;
  }
  if (isFile) {
    const int code = AlertFixWidth::runModalAlertWithMessage(
        TextFormat::fill(RemoteBrowserTr::tr("“%@” already exists. Do you want to replace it?"), {filename()}),
        RemoteBrowserTr::tr("A file with the same name already exists. Replacing it will overwrite its current "
                            "contents."),
        LocalizableTr::tr("Replace"), LocalizableTr::tr("Cancel"), QString());
    return code == 1000;
  }
  AlertFixWidth::runModalAlertWithMessage(
      TextFormat::fill(RemoteBrowserTr::tr("“%@” already exists."), {filename()}),
      RemoteBrowserTr::tr("A folder with the same name already exists."), LocalizableTr::tr("Cancel"), QString(),
      QString());
  return false;
}

void RemoteFileBrowserDialog::newFolder() {
  if (mColumns.isEmpty() || mColumns.last().path.empty()) return;
  NewRemoteFolderDialog window(this);
  const QString name = window.runForName();
  if (name.isNull()) return;
  // Built before dropLast, after which last() is the parent column.
  const std::string joined = Joined(mColumns.last().path, name);
  // A failed creation shows nothing: the folder is simply absent from the listing.
  QVServerCreateFolders(mRequest.server, joined.c_str(), kCheckTimeout);
  // The path test above rules out column 0, so the top level stays. With its column gone, the
  // folder is fetched afresh by the next update, and selectPath can find the new entry in it.
  mColumns.dropLast();
  selectPath(QString::fromStdString(joined));
}
