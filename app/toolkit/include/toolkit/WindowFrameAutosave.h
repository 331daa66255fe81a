// WindowFrameAutosave: a window's frame kept in the user defaults under a name, as
// "NSWindow Frame <name>" with the text "x y width height" (the key AppKit windows use), so
// that a window opens where the user left it. A move or resize is written half a second
// after the last one, and at once when the window hides. Main thread only.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

class QWidget;

class WindowFrameAutosave : public QObject {
  Q_OBJECT
public:
  // Gives `window` the name: a frame saved under it replaces the window's current geometry
  // (when it still meets a screen), and every later move or resize is saved. The helper
  // becomes the window's child. Answers whether a saved frame was applied.
  static bool setFrameAutosaveName(QWidget* window, const QString& name);
  // The frame saved under the name; a null rectangle when none or unreadable.
  static QRect savedFrame(const QString& name);
  static QString defaultsKey(const QString& name) { return QStringLiteral("NSWindow Frame ") + name; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  WindowFrameAutosave(QWidget* window, const QString& name);
  void saveFrame();

  QWidget* mWindow;
  QString mName;
  QTimer mSaveTimer;
};
