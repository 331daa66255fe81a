/*
 * Builds a modal message dialog from an icon, a column of texts with an accessory slot and a
 * suppression box, and a row of buttons, and reports the pressed button as a code. Buttons are
 * numbered in the order they are added, and the code is FirstButton plus that number. runModal
 * blocks until the answer is there, while beginSheetModalForWindow returns at once and hands the
 * answer to a completion. Both settle the width first, then the layout, and both ask the run hook
 * instead of showing anything when one is set.
 */
#include "toolkit/Alert.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "toolkit/AlertFixWidth.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// The hook lives in a function-local static, made on first use and shared by all alerts; an empty
// function means alerts are really shown.
Alert::RunHook& RunHookSlot() {
  static Alert::RunHook sRunHook;
  return sRunHook;
}
const char kDestructiveProperty[] = "hasDestructiveAction";
}  // namespace

Alert::Alert(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QApplication::applicationDisplayName());
  setModal(true);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(20, 18, 20, 16);
  outer->setSpacing(16);
  mIcon = new QLabel(this);
  mIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  outer->addWidget(mIcon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  outer->addLayout(column, 1);
  mMessage = new QLabel(this);
  mMessage->setObjectName(QStringLiteral("alertMessage"));
  mMessage->setWordWrap(true);
  // Plain text keeps a message such as "a < b" from being taken for markup.
  mMessage->setTextFormat(Qt::PlainText);
  QFont bold = mMessage->font();
  bold.setBold(true);
  mMessage->setFont(bold);
  column->addWidget(mMessage);
  mInformative = new QLabel(this);
  mInformative->setObjectName(QStringLiteral("alertInformative"));
  mInformative->setWordWrap(true);
  mInformative->setTextFormat(Qt::PlainText);
  mInformative->setTextInteractionFlags(Qt::TextSelectableByMouse);
  mInformative->hide();
  column->addWidget(mInformative);
  mAccessorySlot = new QVBoxLayout;
  column->addLayout(mAccessorySlot);
  mSuppressionButton = new QCheckBox(tr("Do not show this message again"), this);
  mSuppressionButton->hide();
  column->addWidget(mSuppressionButton);
  column->addSpacing(6);
  mButtonRow = new QWidget(this);
  auto* row = new QHBoxLayout(mButtonRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  column->addWidget(mButtonRow);
  setAlertStyle(WarningStyle);
  setTextWidth(mTextWidth);
}

Alert::~Alert() = default;

void Alert::setMessageText(const QString& text) { mMessage->setText(text); }
QString Alert::messageText() const { return mMessage->text(); }

void Alert::setInformativeText(const QString& text) {
  mInformative->setText(text);
  // Hidden when empty, so that the column leaves no gap for it.
  mInformative->setVisible(!text.isEmpty());
}
QString Alert::informativeText() const { return mInformative->text(); }

void Alert::setAlertStyle(Style style) {
  mStyle = style;
  const QStyle::StandardPixmap kind = style == CriticalStyle      ? QStyle::SP_MessageBoxCritical
                                      : style == InformationalStyle ? QStyle::SP_MessageBoxInformation
                                                                    : QStyle::SP_MessageBoxWarning;
  mIcon->setPixmap(this->style()->standardIcon(kind).pixmap(48, 48));
}

void Alert::setTextWidth(int width) {
  mTextWidth = width;
  mMessage->setFixedWidth(width);
  mInformative->setFixedWidth(width);
}

// The order of calls fixes the codes: the second button added answers FirstButton + 1, wherever it
// stands in the row.
QPushButton* Alert::addButtonWithTitle(const QString& title) {
  auto* button = new QPushButton(title, mButtonRow);
  const int index = int(mButtons.size());
  mButtons.append(button);
  // The first button is rightmost, as the default button of a dialog is.
  auto* row = static_cast<QHBoxLayout*>(mButtonRow->layout());
  // Position 0 holds the stretch, so each new button goes in left of the earlier ones: adding "OK"
  // and then "Cancel" shows Cancel, OK.
  row->insertWidget(1, button);
  if (index == 0) {
    button->setDefault(true);
    button->setAutoDefault(true);
  } else {
    button->setAutoDefault(false);
  }
  connect(button, &QPushButton::clicked, this, [this, index] { pressButton(index); });
  return button;
}

void Alert::setHasDestructiveAction(QPushButton* button, bool destructive) {
  // The property is what hasDestructiveAction reads back; the style sheet only changes the look.
  button->setProperty(kDestructiveProperty, destructive);
  button->setStyleSheet(destructive ? QStringLiteral("color: #c62828;") : QString());
}

bool Alert::hasDestructiveAction(const QPushButton* button) {
  return button->property(kDestructiveProperty).toBool();
}

// The layout makes the view a child of the alert, which then deletes it. Setting the same view
// again must do nothing, or the view in use would be scheduled for deletion.
void Alert::setAccessoryView(QWidget* view) {
  if (mAccessoryView == view) return;
  if (mAccessoryView) mAccessoryView->deleteLater();
  mAccessoryView = view;
  if (view) mAccessorySlot->addWidget(view);
}

void Alert::setShowsSuppressionButton(bool shows) {
  mShowsSuppression = shows;
  mSuppressionButton->setVisible(shows);
}

// An alert without buttons gets an OK button here, so that it can be answered. Call it after the
// texts and widths are set, since adjustSize works from them.
void Alert::layoutAlert() {
  if (mButtons.isEmpty()) addButtonWithTitle(LocalizableTr::tr("OK"));
  if (layout()) layout()->activate();
  adjustSize();
}

void Alert::pressButton(int index) {
  // Stored before done(), because done() emits finished and the sheet's completion reads mCode
  // from there.
  mCode = FirstButton + index;
  done(mCode);
}

// Escape and the window's close button arrive here. They count as a click on the cancel button, so
// the caller gets that button's ordinary code; with neither a set cancel button nor one titled
// "Cancel", the alert stays open.
void Alert::reject() {
  QPushButton* cancel = mCancelButton;
  if (!cancel)
    for (QPushButton* b : mButtons)
      if (b->text() == LocalizableTr::tr("Cancel")) cancel = b;
  if (cancel) cancel->click();
}

int Alert::runModal() {
  AlertFixWidth::fixWidth(*this);
  layoutAlert();
  if (RunHookSlot()) return RunHookSlot()(*this);
  // The answer if exec() ends without a button having been pressed.
  mCode = FirstButton;
  exec();
  return mCode;
}

void Alert::beginSheetModalForWindow(QWidget* window, std::function<void(int)> completion) {
  AlertFixWidth::fixWidth(*this);
  layoutAlert();
  if (RunHookSlot()) {
    const int code = RunHookSlot()(*this);
    if (completion) completion(code);
    return;
  }
  if (window) {
    // Reparenting without the flags would turn the dialog into an embedded child widget. Parent
    // and modality must be set before open() shows it.
    setParent(window->window(), windowFlags());
    setWindowModality(Qt::WindowModal);
  }
  // The alert must stay alive until it is answered: as it is the connection's context, destroying
  // it earlier drops the completion.
  connect(this, &QDialog::finished, this, [this, completion](int) {
    if (completion) completion(mCode);
  });
  open();
}

void Alert::setRunHookForTesting(RunHook hook) { RunHookSlot() = std::move(hook); }
