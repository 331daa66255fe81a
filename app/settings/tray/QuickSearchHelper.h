// QuickSearchHelper: the tray helper's one object: the tray icon with its menu, the small
// search window whose text goes to "Quorval Search" (its D-Bus command SearchText), and the
// helper's own D-Bus object ("Quit", "ShowSearchField"). It follows its domain's "enabled"
// key whenever the preference pane signals "PrefsUpdated". Main thread only.
#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class QSystemTrayIcon;
class QWidget;

class QuickSearchHelper : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.hvnsoft.QuickLark")
public:
  QuickSearchHelper();
  ~QuickSearchHelper() override;
  // Takes the helper's D-Bus name and object; false when another helper has them.
  bool registerOnBus();

public slots:
  Q_SCRIPTABLE void Quit();
  Q_SCRIPTABLE void ShowSearchField();

private slots:
  void prefsUpdated();

private:
  void search();

  QWidget* mWindow;
  QLineEdit* mField;
  QSystemTrayIcon* mTray;
};
