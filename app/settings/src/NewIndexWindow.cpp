/*
 * Collects a name and a server folder for a new index in a modal form and hands both back; it
 * creates nothing itself. The constructor asks the server for an unused name and shows the given
 * folder. Each edit of the name and each folder picked in the browser leads to updateOK(), which
 * decides whether OK can be pressed. A caller runs runModal() and, when it returns true, reads
 * name() and folder().
 */
#include "NewIndexWindow.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "RemoteBrowserChoice.h"
#include "searchcenter/QVCollections.h"
#include "settings/GenericPathControl.h"
#include "settings/RemoteFileBrowser.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/WindowFrameAutosave.h"

namespace {
QString Admin(const char* key) { return QCoreApplication::translate("Admin", key); }
}  // namespace

NewIndexWindow::NewIndexWindow(QVServerSettingsRef server, const QString& folder, QWidget* parent)
    : QDialog(parent), mServer(server) {
  setObjectName("NewIndex");
  setWindowTitle(Admin("New Index"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  mNewCollNameField = new QLineEdit;
  mNewCollNameField->setAccessibleName(Admin("Index name"));
  mNewCollNameField->setMinimumWidth(320);
  QString unique;
  try {
    const char* made = QVServerSettingsMakeUniqueCollectionName(server, Admin("New Index").toUtf8().constData());
    unique = QString::fromUtf8(made ? made : "");
  } catch (const HierarchicalException&) {
  }
  // A null result or an exception leaves `unique` empty; the window still opens, with a plain "New
  // Index" that the server has not confirmed as unused.
  mNewCollNameField->setText(unique.isEmpty() ? Admin("New Index") : unique);
  form->addRow(Admin("Name:"), mNewCollNameField);
  auto* where = new QHBoxLayout;
  mNewCollPathCtrl = new GenericPathControl;
  mNewCollPathCtrl->setAccessibleName(Admin("Index folder"));
  mNewCollPathCtrl->setGenericPath(folder);
  where->addWidget(mNewCollPathCtrl, 1);
  auto* choose = new QPushButton(Admin("Choose…"));
  connect(choose, &QPushButton::clicked, this, &NewIndexWindow::newCollSetPath);
  where->addWidget(choose);
  form->addRow(Admin("Folder:"), where);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(LocalizableTr::tr("Cancel"), QDialogButtonBox::RejectRole);
  mOK = buttons->addButton(LocalizableTr::tr("OK"), QDialogButtonBox::AcceptRole);
  mOK->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(mNewCollNameField, &QLineEdit::textChanged, this, &NewIndexWindow::updateOK);
  layout->addWidget(buttons);
  // The name was filled in before textChanged was connected, so the first state of OK has to be
  // worked out here.
  updateOK();
}

bool NewIndexWindow::runModal() {
  adjustSize();
  const QRect area = parentWidget() ? parentWidget()->window()->geometry()
                                    : QGuiApplication::primaryScreen()->availableGeometry();
  QRect frame(QPoint(), size());
  frame.moveCenter(area.center());
  setGeometry(frame);
  // Comes after the centring, so that a frame saved earlier replaces the centred one.
  WindowFrameAutosave::setFrameAutosaveName(this, QStringLiteral("NewIndex"));
  mNewCollNameField->setFocus();
  mNewCollNameField->selectAll();
  const int code = exec();
  hide();
  // OK's state is tested again because accept() can also be reached without the button, and the
  // result promises a usable name and folder.
  return code == QDialog::Accepted && mOK->isEnabled();
}

// updateOK() tests this same trimmed form, so " a " is both checked and returned as "a".
QString NewIndexWindow::name() const { return mNewCollNameField->text().trimmed(); }

QString NewIndexWindow::folder() const { return mNewCollPathCtrl->genericPath(); }

void NewIndexWindow::newCollSetPath() {
  // Queries the keyboard as it is now, rather than relying on the modifiers of the last event
  // received.
  const bool invisible = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
  const QString chosen = RemoteFileBrowser::chooseFile(false, true, false, false, std::nullopt, true, invisible,
                                                       mServer, folder(), RemoteFileBrowser::kActionChoose);
  // A null result means that nothing was chosen, and the folder shown stays as it was.
  if (chosen.isNull()) return;
  mNewCollPathCtrl->setGenericPath(chosen);
  updateOK();
}

void NewIndexWindow::updateOK() {
  // The name becomes one package name in the folder: one plain name, never a path.
  mOK->setEnabled(RemoteBrowserChoice::isPlainName(name()) && !folder().isEmpty());
}
