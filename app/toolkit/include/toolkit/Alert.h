// Alert: the application's modal message (the counterpart of NSAlert): a message text, an
// informative text, an optional accessory widget, an optional do-not-show-again check box
// and up to three buttons. Buttons are numbered from 1000 in the order they were added; the
// first one is the default button (Return), and Escape presses the cancel button (set with
// AlertFixWidth::setDefaultButton) or else a button titled "Cancel". An alert without
// buttons gets one "OK" button when it runs.
//
// runModal() answers the pressed button's code. A test installs a run hook that answers in
// place of the modal loop (it sees the built alert, may tick its check box or grab it).
// Main thread only.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

class Alert : public QDialog {
  Q_OBJECT
public:
  enum Style { WarningStyle = 0, InformationalStyle = 1, CriticalStyle = 2 };
  enum Code { FirstButton = 1000, SecondButton = 1001, ThirdButton = 1002 };
  using RunHook = std::function<int(Alert& alert)>;

  explicit Alert(QWidget* parent = nullptr);
  ~Alert() override;

  void setMessageText(const QString& text);
  QString messageText() const;
  void setInformativeText(const QString& text);
  QString informativeText() const;
  void setAlertStyle(Style style);
  Style alertStyle() const { return mStyle; }

  QPushButton* addButtonWithTitle(const QString& title);
  const QList<QPushButton*>& buttons() const { return mButtons; }
  // Marks a button as one that destroys something (drawn in red).
  static void setHasDestructiveAction(QPushButton* button, bool destructive);
  static bool hasDestructiveAction(const QPushButton* button);
  // The button that Escape presses (nullptr: a button titled "Cancel", if any).
  void setCancelButton(QPushButton* button) { mCancelButton = button; }

  // The alert keeps the widget (it becomes the alert's child).
  void setAccessoryView(QWidget* view);
  QWidget* accessoryView() const { return mAccessoryView; }

  void setShowsSuppressionButton(bool shows);
  bool showsSuppressionButton() const { return mShowsSuppression; }
  QCheckBox* suppressionButton() const { return mSuppressionButton; }

  // The width of the text column (the width fix widens it for long texts).
  void setTextWidth(int width);
  int textWidth() const { return mTextWidth; }

  // Builds the layout (the default "OK" button included) without showing the alert.
  void layoutAlert();
  // Runs the alert modally; answers 1000 + the index of the pressed button.
  int runModal();
  // Shows the alert window-modal on `window` and calls `completion` with the code.
  void beginSheetModalForWindow(QWidget* window, std::function<void(int)> completion);

  static void setRunHookForTesting(RunHook hook);
  // The code an alert would answer for its n-th button (0-based), for run hooks.
  static int codeForButton(int index) { return FirstButton + index; }

protected:
  void reject() override;

private:
  void pressButton(int index);

  QLabel* mIcon;
  QLabel* mMessage;
  QLabel* mInformative;
  QVBoxLayout* mAccessorySlot;
  QCheckBox* mSuppressionButton;
  QWidget* mButtonRow;
  QList<QPushButton*> mButtons;
  QPointer<QWidget> mAccessoryView;
  QPushButton* mCancelButton = nullptr;
  Style mStyle = WarningStyle;
  bool mShowsSuppression = false;
  int mTextWidth = 360;
  int mCode = FirstButton;
};
