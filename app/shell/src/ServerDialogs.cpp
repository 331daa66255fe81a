// ServerDialogs: the connect, login and encrypted-index dialogs, and the trust alert.
#include "shell/ServerDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>

#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/ConnectAddress.h"
#include "shell/ConnectWindow.h"
#include "shell/EncryptionPasswordWindow.h"
#include "shell/LoginWindow.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Connecting(const char* key) { return QCoreApplication::translate("Connecting", key); }
}  // namespace

ServerDialogs::ServerDialogs(QObject* parent) : QObject(parent) {}

// Defined here because unique_ptr needs the complete dialog classes to delete them, and the
// headers above provide these.
ServerDialogs::~ServerDialogs() = default;

// Creates the window at first use and then returns the same one. The pointer is borrowed:
// closeAll() makes it invalid, so callers should fetch it again instead of keeping it.
ConnectWindow* ServerDialogs::connectWindow() {
  if (!mConnectWindow) mConnectWindow = std::make_unique<ConnectWindow>();
  return mConnectWindow.get();
}

LoginWindow* ServerDialogs::loginWindow() {
  if (!mLoginWindow) {
    mLoginWindow = std::make_unique<LoginWindow>();
    // Connected only when the window is created, so reuse does not add a second handler. The
    // lambda reads the properties at the moment of the request, and so sees the source that
    // runLoginWindow() set up last.
    connect(mLoginWindow.get(), &LoginWindow::showTrustRequested, this, [this] {
      const QString host = mLoginWindow->property("hostName").toString();
      showTrustForTrusted(mLoginWindow->trusted(), host,
                          static_cast<QVTrustRef>(mLoginWindow->property("trust").value<void*>()));
    });
  }
  return mLoginWindow.get();
}

EncryptionPasswordWindow* ServerDialogs::encryptionPasswordWindow() {
  if (!mEncryptionPasswordWindow) mEncryptionPasswordWindow = std::make_unique<EncryptionPasswordWindow>();
  return mEncryptionPasswordWindow.get();
}

// Deletes the windows and with them whatever was typed. A later request builds new ones, and
// loginWindow() then connects its signal again.
void ServerDialogs::closeAll() {
  mConnectWindow.reset();
  mLoginWindow.reset();
  mEncryptionPasswordWindow.reset();
}

void ServerDialogs::connectServer() {
  ConnectWindow* window = connectWindow();
  window->show();
  window->raise();
  window->activateWindow();
  connect(window, &QDialog::accepted, this, [this, window] { connectOK(window->addressField()->text()); },
          Qt::UniqueConnection);
}

// Does nothing without an engine or a host. Engine exceptions leave as the engineErrorOccurred
// signal, since this class shows no error itself.
void ServerDialogs::connectOK(const QString& text) {
  if (!sSearchCenterRef) return;
  const ConnectAddress address = ConnectAddress::parse(text);
  if (address.host.isEmpty()) return;
  try {
    QVAddSource(sSearchCenterRef, address.host.toUtf8().constData(), address.port, true, true, nullptr);
  } catch (const HierarchicalException& e) {
    emit engineErrorOccurred(e, "[SearchCenterController connectOK:]");
  }
}

// Serves both the login window's request, where the certificate may be trusted or not, and any
// direct caller. Only the first sentence depends on trusted; the explanation below it is the same.
void ServerDialogs::showTrustForTrusted(bool trusted, const QString& host, QVTrustRef trust) {
  if (!trust) return;
  const QString message = TextFormat::fill(trusted ? Connecting("“%@” has a trusted certificate.")
                                                   : Connecting("“%@” does not have a trusted certificate."),
                                           {host});
  AlertFixWidth::runModalAlertWithMessage(
      message,
      Connecting("A Quorval Server that has been discovered automatically on your local network can "
                 "be used with an untrusted certificate.\nA remote Quorval Server to which you have "
                 "manually connected requires a trusted certificate: either install a CA-issued "
                 "certificate server side, or manually trust the server's default self-signed "
                 "certificate."),
      LocalizableTr::tr("OK"), QString(), QString());
}

void ServerDialogs::runLoginWindow(QVSourceRef source, const QVSourceInfos& infos, const QString& subject) {
  LoginWindow* window = loginWindow();
  // Set up before each run, because the one window serves all sources and was cleared after the
  // last use.
  window->setupForSource(infos, subject, SearchCenterController::localizedSourceName(infos.name));
  // This is the property that the handler in loginWindow() reads back as a QVTrustRef, so both the
  // name and the void* type must match there.
  window->setProperty("trust", QVariant::fromValue<void*>(infos.trust));
  window->raise();
  // exec() blocks in a nested event loop until the user answers, so the trust request can be
  // served while the login window is open.
  if (window->exec() == QDialog::Accepted) {
    const QByteArray name = infos.guestLogin == 1 ? QByteArray() : window->nameField()->text().toUtf8();
    const QByteArray password = window->passwordField()->text().toUtf8();
    // Empty unless the user both sees the change section and ticks its box, and empty stands for
    // keeping the present password.
    const QByteArray newPassword = window->changePasswordShown() && window->changePasswordBox()->isChecked()
                                       ? window->newPasswordField()->text().toUtf8()
                                       : QByteArray();
    // Stores the login, with the user's choice to remember it, before the connection below makes
    // use of it.
    QVSetSourceLogin(source, name.constData(), password.constData(), newPassword.constData(),
                     window->rememberBox()->isChecked());
    QVConnectSource(source, 0, false);
  }
  window->hide();
  window->clearAfterUse();
  // Drops the borrowed trust pointer once the window is closed, so a later request cannot pick up
  // one from an earlier source.
  window->setProperty("trust", QVariant());
}

// True means that the question was put to the user, even if it was cancelled or the launch then
// failed. False means that there was nowhere to store a password, and the caller still has the
// error to handle.
bool ServerDialogs::askEncryptionPassword(QVSourceRef source, const QVSourceInfos& infos) {
  if (!infos.parentSource) return false;
  QVSourceInfos parent;
  QVGetSourceInfos(infos.parentSource, &parent);
  if (!parent.serverSettings) return false;
  EncryptionPasswordWindow* window = encryptionPasswordWindow();
  window->passwordField()->clear();
  window->setIndexName(SearchCenterController::localizedSourceName(infos.name));
  if (window->exec() == QDialog::Accepted) {
    const QByteArray password = window->passwordField()->text().toUtf8();
    try {
      // Store, save, then launch: the index is started again only once its password is in the
      // saved settings. If one step throws, the later ones are skipped and the error goes out as a
      // signal.
      QVServerSettingsSetEncryptionPassword(parent.serverSettings, infos.indexNumber, true, password.constData());
      QVSaveServerSettings(parent.serverSettings);
      QVLaunchSource(source, false, 0, nullptr);
    } catch (const HierarchicalException& e) {
      emit engineErrorOccurred(e, "[SearchCenterController sourceNotificationCallback:]");
    }
  }
  // Clears the field on each path, since the hidden window lives on until closeAll().
  window->passwordField()->clear();
  window->hide();
  return true;
}
