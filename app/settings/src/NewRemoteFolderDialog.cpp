/*
 * Asks for one folder name in an application-modal window and returns it, leaving the creation of
 * the folder to the caller. Each change of the text runs isPlainName() to enable or disable the
 * Create button, and runForName() applies the same test to the final text before returning it.
 */
#include "NewRemoteFolderDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "RemoteBrowserChoice.h"
#include "RemoteBrowserStrings.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/WindowFrameAutosave.h"

NewRemoteFolderDialog::NewRemoteFolderDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NewRemoteFolder"));
  setWindowTitle(RemoteBrowserTr::tr("New Folder"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(RemoteBrowserTr::tr("Name of the new folder:"), this);
  mName = new QLineEdit(this);
  mName->setAccessibleName(RemoteBrowserTr::tr("Folder name"));
  mName->setMinimumWidth(280);
  label->setBuddy(mName);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(LocalizableTr::tr("Cancel"), QDialogButtonBox::RejectRole);
  mCreate = buttons->addButton(RemoteBrowserTr::tr("Create"), QDialogButtonBox::AcceptRole);
  mCreate->setDefault(true);
  // The field starts empty and no textChanged has been sent yet, so the button must be disabled
  // explicitly.
  mCreate->setEnabled(false);
  layout->addWidget(label);
  layout->addWidget(mName);
  layout->addSpacing(8);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(mName, &QLineEdit::textChanged, this,
          [this](const QString& text) { mCreate->setEnabled(RemoteBrowserChoice::isPlainName(text)); });
}

// Blocks until the window closes. The name is tested and returned exactly as typed, without
// trimming, so spaces at its ends reach the caller if isPlainName() accepts them.
QString NewRemoteFolderDialog::runForName() {
  adjustSize();
  const QRect area = parentWidget() ? parentWidget()->window()->geometry()
                                    : QGuiApplication::primaryScreen()->availableGeometry();
  QRect frame(QPoint(), size());
  frame.moveCenter(area.center());
  setGeometry(frame);
  // The centred geometry set above is only the starting point; a saved frame must be able to
  // override it, hence this order.
  WindowFrameAutosave::setFrameAutosaveName(this, QStringLiteral("NewRemoteFolder"));
  mName->setFocus();
  const int code = exec();
  hide();
  if (code != QDialog::Accepted || !RemoteBrowserChoice::isPlainName(mName->text())) return QString();
  return mName->text();
}
