// PreferencePane: the base of the panes of the preferences window. A pane builds its view
// when it is made, reads its values once (load, called by its pane class right after it is
// made) and writes them in applyChanges, which the window sends to every created pane when
// it stops being active and when it closes; close comes once before the pane is freed.
// Owned by its Preferences controller; main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class Preferences;

class PreferencePane : public QObject {
  Q_OBJECT
public:
  explicit PreferencePane(Preferences* preferences);
  ~PreferencePane() override;

  virtual void load() {}
  virtual void applyChanges() {}
  virtual void close() {}

  // The pane's top-level view (owned by the pane; the window shows it while it is chosen).
  QWidget* view() const { return mView; }
  Preferences* preferences() const { return mPreferences; }

protected:
  QPointer<QWidget> mView;
  Preferences* mPreferences;  // not owned
};
