/*
 * Asks for a name and password for a source and shows how well the connection is secured. The
 * constructor builds the controls once; setupForSource() then fits them to each source and must
 * run before the dialog is shown. loginOK() stands between the Connect button and accept() to
 * check a new password, and clearAfterUse() empties the secrets afterwards. The TLS details are
 * kept from setup for the Details popover.
 */
#include "toolkit/ToolkitStrings.h"
#include "shell/LoginWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "toolkit/DetachablePopover.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("SearchCenterController", key); }
// A null pointer becomes an empty string, so fields the source leaves out can be passed straight
// to describeTLS().
QString Text(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// The window's two-part texts ("clear text‖encrypted", "untrusted‖trusted").
QStringList Parts(const char* key) { return Tr(key).split(QStringLiteral("‖")); }

QPixmap SecurityImage(QStyle::StandardPixmap which) {
  return QApplication::style()->standardIcon(which).pixmap(16, 16);
}
}  // namespace

LoginWindow::LoginWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("Login");
  setWindowTitle(Tr("Login"));
  auto* layout = new QVBoxLayout(this);
  mTitle = new QLabel;
  mTitle->setWordWrap(true);
  // Starts from the label's own font, so only the weight changes.
  QFont bold = mTitle->font();
  bold.setBold(true);
  mTitle->setFont(bold);
  layout->addWidget(mTitle);

  auto* form = new QFormLayout;
  mGuest = new QLabel(Tr("Guest login"));
  form->addRow(mGuest);
  mName = new QLineEdit;
  mName->setAccessibleName(Tr("Name"));
  // Kept as a member because hiding the field does not hide its label; setupForSource() switches
  // both.
  mNameLabel = new QLabel(Tr("Name:"));
  form->addRow(mNameLabel, mName);
  mPassword = new QLineEdit;
  mPassword->setEchoMode(QLineEdit::Password);
  form->addRow(Tr("Password:"), mPassword);
  layout->addLayout(form);

  // The section has a widget of its own so that one call hides all of it, and
  // changePasswordShown() can ask that widget.
  mChangePasswordView = new QWidget;
  auto* change = new QFormLayout(mChangePasswordView);
  change->setContentsMargins(0, 0, 0, 0);
  mChangePassword = new QCheckBox(Tr("Change password"));
  change->addRow(mChangePassword);
  mNewPassword = new QLineEdit;
  mNewPassword->setEchoMode(QLineEdit::Password);
  change->addRow(Tr("New password:"), mNewPassword);
  mConfirmPassword = new QLineEdit;
  mConfirmPassword->setEchoMode(QLineEdit::Password);
  change->addRow(Tr("Confirm:"), mConfirmPassword);
  layout->addWidget(mChangePasswordView);
  connect(mChangePassword, &QCheckBox::toggled, this, &LoginWindow::toggleNewPassword);

  mRemember = new QCheckBox(Tr("Remember this password"));
  layout->addWidget(mRemember);

  auto* security = new QHBoxLayout;
  mSecurityImage = new QLabel;
  security->addWidget(mSecurityImage);
  mSecurityField = new QLabel;
  security->addWidget(mSecurityField, 1);
  mSecurityButton = new QPushButton(Tr("Details"));
  mSecurityButton->setFlat(true);
  connect(mSecurityButton, &QPushButton::clicked, this, &LoginWindow::showSecureInfo);
  security->addWidget(mSecurityButton);
  mUpgrade = new QPushButton(Tr("Secure…"));
  mUpgrade->setFlat(true);  // a secured connection is the server's choice: nothing to do here
  security->addWidget(mUpgrade);
  layout->addLayout(security);

  auto* trust = new QHBoxLayout;
  mTrustImage = new QLabel;
  trust->addWidget(mTrustImage);
  mTrustField = new QLabel;
  trust->addWidget(mTrustField, 1);
  mTrustButton = new QPushButton(Tr("Show Certificate"));
  mTrustButton->setFlat(true);
  // The certificate is not shown here: the click is passed on as a signal.
  connect(mTrustButton, &QPushButton::clicked, this, &LoginWindow::showTrustRequested);
  trust->addWidget(mTrustButton);
  layout->addLayout(trust);

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(LocalizableTr::tr("Cancel"), QDialogButtonBox::RejectRole);
  buttons->addButton(Tr("Connect"), QDialogButtonBox::AcceptRole)->setDefault(true);
  // Goes to loginOK(), not accept(), so that mismatched new passwords keep the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &LoginWindow::loginOK);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(440, sizeHint().height());
}

// Builds the short protocol name and the full details line. "TLSv1.3", "TLS_AES_256_GCM_SHA384"
// and "X25519" give "TLS 1.3, AES 256, X25519 (secure key exchange - classical forward secrecy)"
// in English. Protocols and ciphers without a special name are shown as they come, so "TLSv1.2"
// stays as it is.
LoginWindow::TLSDescription LoginWindow::describeTLS(const QString& protocol,
                                                     const QString& cipher, const QString& group) {
  TLSDescription d;
  d.protocolShown = protocol == "TLSv1.3" ? QStringLiteral("TLS 1.3") : protocol;
  QString details = d.protocolShown + ", " +
                    (cipher == "TLS_AES_256_GCM_SHA384" ? QStringLiteral("AES 256") : cipher);
  // Group names are compared without regard to case. An unknown group is shown without an
  // explanation, and an empty one is left out.
  if (!group.isEmpty()) {
    QString meaning;
    if (group.compare("X25519MLKEM768", Qt::CaseInsensitive) == 0) {
      meaning = Tr("secure key exchange - hybrid post-quantum forward secrecy");
    } else if (group.compare("X25519", Qt::CaseInsensitive) == 0) {
      meaning = Tr("secure key exchange - classical forward secrecy");
    }
    details += meaning.isEmpty() ? TextFormat::fill(", %@", {group})
                                 : TextFormat::fill(", %@ (%@)", {group, meaning});
  }
  d.details = details;
  return d;
}

LoginWindow::~LoginWindow() = default;

// isHidden() tells whether the section itself was hidden; isVisible() would also be false while
// the dialog is not yet on screen.
bool LoginWindow::changePasswordShown() const { return !mChangePasswordView->isHidden(); }

void LoginWindow::setupForSource(const QVSourceInfos& infos, const QString& subject,
                                 const QString& hostName) {
  mTitle->setText(TextFormat::fill(Tr("Log in %@"), {subject}));
  const bool guest = infos.guestLogin == 1;
  mGuest->setVisible(guest);
  mName->setVisible(!guest);
  mNameLabel->setVisible(!guest);
  mChangePasswordView->setVisible(infos.passwordChangeable != 0);
  mChangePassword->setChecked(false);
  // Called directly because setChecked() emits toggled only on a change; on the first setup the
  // box is already off and the fields would stay enabled.
  toggleNewPassword();
  const QStringList security = Parts("Connection: not encrypted‖Connection: encrypted (%@)");
  const QStringList trust = Parts("Certificate: not trusted‖Certificate: trusted");
  if (!infos.encrypted) {
    mSecurityImage->setPixmap(SecurityImage(QStyle::SP_MessageBoxWarning));  // "Secure Clear Text"
    // value() gives an empty string if a translation lacks the separator, where an index would run
    // past the end.
    mSecurityField->setText(security.value(0));
    mTrustImage->clear();
    mTrustField->clear();
    mTrustButton->hide();
    mUpgrade->show();
    // Everything an earlier encrypted source left behind is cleared, as the same dialog can be set
    // up again.
    mTLSDetails.clear();
    mTrusted = false;
  } else {
    mSecurityImage->setPixmap(SecurityImage(QStyle::SP_DialogApplyButton));  // "Secure Encrypted"
    const TLSDescription tls =
        describeTLS(Text(infos.tlsProtocol), Text(infos.tlsCipher), Text(infos.tlsGroup));
    mTLSDetails = tls.details;
    mSecurityField->setText(TextFormat::fill(security.value(1), {tls.protocolShown}));
    mTrusted = infos.trusted != 0;
    mTrustImage->setPixmap(SecurityImage(mTrusted ? QStyle::SP_DialogYesButton
                                                  : QStyle::SP_MessageBoxCritical));
    mTrustField->setText(trust.value(mTrusted ? 1 : 0));
    mTrustButton->show();
    mUpgrade->hide();
  }
  // Details are empty only for an unencrypted connection: describeTLS() always puts in at least
  // its separator.
  mSecurityButton->setEnabled(!mTLSDetails.isEmpty());
  mSecurityField->setEnabled(!mTLSDetails.isEmpty());
  setProperty("hostName", hostName);
}

// Empties the three password fields and the connection state. The name and the "Remember this
// password" box keep their values, so the passwords must be read before this call.
void LoginWindow::clearAfterUse() {
  mPassword->clear();
  mNewPassword->clear();
  mConfirmPassword->clear();
  mTLSDetails.clear();
  mTrusted = false;
}

void LoginWindow::loginOK() {
  // A hidden section counts as no change wanted, whatever state its check box is in.
  if (!changePasswordShown() || !mChangePassword->isChecked()) {
    accept();
    return;
  }
  // An empty new password is refused even when both fields agree. After the alert the dialog stays
  // open with the entries kept.
  if (!mNewPassword->text().isEmpty() && mNewPassword->text() == mConfirmPassword->text()) {
    accept();
    return;
  }
  ModernRunAlertPanel(Tr("New password verification does not match"), QString(),
                      LocalizableTr::tr("OK"));
}

void LoginWindow::toggleNewPassword() {
  const bool on = mChangePassword->isChecked();
  mNewPassword->setEnabled(on);
  mConfirmPassword->setEnabled(on);
  // Only when switched on, so setupForSource(), which unchecks the box first, does not move the
  // focus here.
  if (on) mNewPassword->setFocus();
}

void LoginWindow::showSecureInfo() {
  if (mTLSDetails.isEmpty()) return;
  // Made on first use and kept for later calls; only its text changes, so the popover shows the
  // current source's details.
  if (!mDetailsLabel) {
    mDetailsLabel = std::make_unique<QLabel>();
    mDetailsLabel->setContentsMargins(10, 10, 10, 10);
  }
  mDetailsLabel->setText(mTLSDetails);
  DetachablePopover::popoverToBottom(mDetailsLabel.get(), mSecurityButton);
}
