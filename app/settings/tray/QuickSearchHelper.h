// QuickSearchHelper: the tray helper's one object: the tray icon with its menu, the small
// search window whose text goes to "Quorval Search" (its D-Bus command SearchText), and the
// helper's own D-Bus object ("Quit", "ShowSearchField"), and the keyboard shortcut that opens
// the field from any window. It follows its domain's keys whenever the preference pane
// signals "PrefsUpdated" (the domain's file is read off the main thread, the newest reading
// applied). Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class DisplayModifierWatcher;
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
  // What the helper takes from its domain.
  struct Settings {
    bool enabled = true;
    int64_t modifierKeys = 0, modifierKeysCount = 0;
  };
  static Settings readSettings();
  void apply(const Settings& settings);
  void search();

  uint64_t mReadings = 0;  // readings started; only the newest is applied

  QWidget* mWindow;
  QLineEdit* mField;
  QSystemTrayIcon* mTray;
  DisplayModifierWatcher* mShortcut = nullptr;  // null where the display shows no keys
};
