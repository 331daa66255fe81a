// LoginWindow: the login dialog of a server: login name (or the guest label), password,
// an optional password change with confirmation, "Remember", and the connection's security
// (clear text or TLS, trusted or not) with its details in a popover.
#pragma once

#include <QDialog>
#include <memory>

#include "searchcenter/QVTypes.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class LoginWindow : public QDialog {
  Q_OBJECT
public:
  explicit LoginWindow(QWidget* parent = nullptr);
  ~LoginWindow() override;

  // The TLS description of a login window: "TLS 1.3, AES 256, X25519MLKEM768 (secure key
  // exchange - hybrid post-quantum forward secrecy)". protocolShown: the protocol alone.
  struct TLSDescription {
    QString protocolShown;
    QString details;
  };
  static TLSDescription describeTLS(const QString& protocol, const QString& cipher,
                                    const QString& group);

  // Fills the window for a source's record; subject: "to the server “%@”".
  void setupForSource(const QVSourceInfos& infos, const QString& subject, const QString& hostName);
  // Empties the password and forgets the security details.
  void clearAfterUse();

  QString tlsDetails() const { return mTLSDetails; }
  bool trusted() const { return mTrusted; }
  bool changePasswordShown() const;

  QLabel* titleField() const { return mTitle; }
  QLabel* guestLabel() const { return mGuest; }
  QLabel* nameLabel() const { return mNameLabel; }
  QLineEdit* nameField() const { return mName; }
  QLineEdit* passwordField() const { return mPassword; }
  QCheckBox* changePasswordBox() const { return mChangePassword; }
  QLineEdit* newPasswordField() const { return mNewPassword; }
  QLineEdit* confirmPasswordField() const { return mConfirmPassword; }
  QCheckBox* rememberBox() const { return mRemember; }
  QLabel* securityField() const { return mSecurityField; }
  QLabel* trustField() const { return mTrustField; }
  QPushButton* securityButton() const { return mSecurityButton; }
  QPushButton* trustButton() const { return mTrustButton; }
  QPushButton* upgradeButton() const { return mUpgrade; }

signals:
  void showTrustRequested();

private:
  void loginOK();
  void toggleNewPassword();
  void showSecureInfo();

  QLabel* mTitle;
  QLabel* mGuest;
  QLabel* mNameLabel;  // hidden with its field for a guest login
  QLineEdit* mName;
  QLineEdit* mPassword;
  QWidget* mChangePasswordView;
  QCheckBox* mChangePassword;
  QLineEdit* mNewPassword;
  QLineEdit* mConfirmPassword;
  QCheckBox* mRemember;
  QLabel* mSecurityImage;
  QLabel* mSecurityField;
  QPushButton* mSecurityButton;
  QPushButton* mUpgrade;
  QLabel* mTrustImage;
  QLabel* mTrustField;
  QPushButton* mTrustButton;
  std::unique_ptr<QLabel> mDetailsLabel;  // the popover's view (popovers do not own it)
  QString mTLSDetails;
  bool mTrusted = false;
};
