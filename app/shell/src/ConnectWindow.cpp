/*
 * Builds a small modal-style form with one address field and the Cancel and Connect buttons. It
 * neither checks nor parses the text: the buttons only end the dialog as accepted or rejected, and
 * the address stays in mAddress.
 */
#include "toolkit/ToolkitStrings.h"
#include "shell/ConnectWindow.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("SearchCenterController", key); }
}  // namespace

ConnectWindow::ConnectWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("ConectToServer");
  setWindowTitle(Tr("Connect to Server"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Tr("Address of a Quorval Server (host, host:port or [IPv6 address]:port):")));
  mAddress = new QLineEdit;
  mAddress->setPlaceholderText("server.example.com:50000");
  layout->addWidget(mAddress);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(LocalizableTr::tr("Cancel"), QDialogButtonBox::RejectRole);
  // As the default button, Connect is also triggered by Return in the address field.
  buttons->addButton(Tr("Connect"), QDialogButtonBox::AcceptRole)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Only the width is chosen here; the height follows from the layout, so this comes after all
  // widgets are added.
  resize(460, sizeHint().height());
}
