// ServerDialogs: the dialogs that reach servers and their indexes: Connect to Server (the
// typed address added as a source), the login window, the encrypted index's password and
// the certificate's trust alert. Each window is made on first use and reused. Owned by the
// shell controller; main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "searchcenter/QVTypes.h"

class ConnectWindow;
class EncryptionPasswordWindow;
class HierarchicalException;
class LoginWindow;

class ServerDialogs : public QObject {
  Q_OBJECT
public:
  explicit ServerDialogs(QObject* parent = nullptr);
  ~ServerDialogs() override;

  // Shows the connect window; its address is added once accepted (connectOK).
  void connectServer();
  // Adds the server of a typed address ("host", "host:port", "[v6]:port"); nothing for an
  // address without a host or without a search-center handle.
  void connectOK(const QString& address);
  // Says whether the certificate of `host` is trusted and what a server needs; nothing
  // without a trust object.
  void showTrustForTrusted(bool trusted, const QString& host, QVTrustRef trust);

  // Asks the login of `source` (modal) and, once given, connects with it.
  void runLoginWindow(QVSourceRef source, const QVSourceInfos& infos, const QString& subject);
  // Asks the password of an encrypted index when its server's settings are known (modal),
  // saves it and starts the index again; false when it could not be asked.
  bool askEncryptionPassword(QVSourceRef source, const QVSourceInfos& infos);

  ConnectWindow* connectWindow();
  LoginWindow* loginWindow();
  EncryptionPasswordWindow* encryptionPasswordWindow();
  // Termination: the windows go.
  void closeAll();

signals:
  // The engine refused a call; `place` names it for the report.
  void engineErrorOccurred(const HierarchicalException& error, const QString& place);

private:
  std::unique_ptr<ConnectWindow> mConnectWindow;
  std::unique_ptr<LoginWindow> mLoginWindow;
  std::unique_ptr<EncryptionPasswordWindow> mEncryptionPasswordWindow;
};
