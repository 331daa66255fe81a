/*
 * Asks beside a widget whether one word should replace another, with a button to accept. Each
 * showSuggestion call refills and moves the same frame; a click hides it before fixRequested goes
 * out, and that signal carries no words.
 */
#include "search/SuggestPopover.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

SuggestPopover::SuggestPopover(QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  // It never takes the keyboard: the user types on in the query while it shows.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName("suggestPopover");
  setFrameShape(QFrame::StyledPanel);
  mField = new QLabel(this);
  mField->setObjectName("suggestPopoverField");
  mFixButton = new QPushButton(Tr("Fix"), this);
  mFixButton->setObjectName("suggestPopoverButton");
  connect(mFixButton, &QPushButton::clicked, this, [this] {
    hide();
    emit fixRequested();
  });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 6, 6, 6);
  layout->addWidget(mField);
  layout->addWidget(mFixButton);
}

QString SuggestPopover::formatString() { return Tr("Did you mean “%2” instead of “%1”?"); }

void SuggestPopover::showSuggestion(const QString& badWord, const QString& betterWord, QWidget* anchor) {
  // The two-argument arg() fills both places in one pass, so a word that itself contains "%2"
  // stays intact.
  mField->setText(formatString().arg(badWord, betterWord));
  adjustSize();
  if (anchor) {
    const QRect visible = anchor->visibleRegion().boundingRect();
    const QPoint topRight = anchor->mapToGlobal(QPoint(visible.right() + 2, visible.top()));
    // height() is current only after adjustSize(). An anchor showing 20 pixels and a frame of 30
    // give an offset of -5, which centres the frame.
    move(topRight.x(), topRight.y() + (visible.height() - height()) / 2);
  }
  show();
}
