/*
 * Builds a dialog that asks for the password of an encrypted index, with a masked field between a
 * bold label and the buttons. The label stays empty until setIndexName fills it, so that call
 * belongs before the dialog is shown. OK and Cancel merely end the dialog as accepted or rejected;
 * the typed text is not checked here.
 */
#include "toolkit/ToolkitStrings.h"
#include "shell/EncryptionPasswordWindow.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/TextFormat.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("SearchCenterController", key); }
}  // namespace

EncryptionPasswordWindow::EncryptionPasswordWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("EncryptionPassword");
  setWindowTitle(Tr("Encrypted Index"));
  auto* layout = new QVBoxLayout(this);
  mTitle = new QLabel;
  mTitle->setWordWrap(true);
  QFont bold = mTitle->font();
  bold.setBold(true);
  mTitle->setFont(bold);
  layout->addWidget(mTitle);
  mPassword = new QLineEdit;
  mPassword->setEchoMode(QLineEdit::Password);
  layout->addWidget(mPassword);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(LocalizableTr::tr("Cancel"), QDialogButtonBox::RejectRole);
  buttons->addButton(LocalizableTr::tr("OK"), QDialogButtonBox::AcceptRole)
      ->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The height is taken while the label is still empty; only the width is a fixed choice.
  resize(420, sizeHint().height());
}

void EncryptionPasswordWindow::setIndexName(const QString& name) {
  mTitle->setText(TextFormat::fill(Tr("Password of the encrypted index “%@”"), {name}));
}
