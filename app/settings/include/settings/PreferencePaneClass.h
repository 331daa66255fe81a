// PreferencePaneClass: the table of pane classes of the preferences window, looked up by
// class name: each one's toolbar icon, title, item identifier ("nib name") and factory.
#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>
#include <memory>
#include <vector>

class Preferences;
class PreferencePane;

struct PreferencePaneClass {
  const char* className;
  const char* iconName;  // theme icon, else the style's fallbackIcon
  const char* title;     // English, strings table "Preferences"
  const char* nibName;   // also the identifier of the pane's toolbar item
  QStyle::StandardPixmap fallbackIcon;
  std::unique_ptr<PreferencePane> (*make)(Preferences* preferences);

  QString localizedTitle() const;
  QIcon icon() const;
  // A new pane of this class with its values read (caller owns it).
  std::unique_ptr<PreferencePane> instantiate(Preferences* preferences) const;

  // The class of that name, or null when there is none.
  static const PreferencePaneClass* named(const QString& className);
};
