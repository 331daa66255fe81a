/*
 * Builds the whole dialog in its constructor: a centred column of icon, application name, version
 * line and description, with the buttons below. Name, version and icon come from the running
 * application object, so they must be set before the dialog is created. The version line is
 * composed by versionText().
 */
#include "shell/AboutBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/DockTileImage.h"
#include "shell/SupportInfo.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// Looks texts up in the "SearchCenterController" context, not under this class's name, so
// translations must be filed there.
QString Tr(const char* english) { return QCoreApplication::translate("SearchCenterController", english); }
}  // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(TextFormat::fill(Tr("About %@"), {QGuiApplication::applicationDisplayName()}));
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(8);
  layout->setContentsMargins(32, 24, 32, 16);

  auto* icon = new QLabel;
  // The application's own icon (the plain tile when it has none, as under a test).
  const QIcon appIcon = QApplication::windowIcon();
  // windowIcon() may be null, and a null icon yields an empty pixmap; the drawn tile is scaled to
  // the same 96 by 96 box so the layout stays alike.
  icon->setPixmap(appIcon.isNull() ? QPixmap::fromImage(DockTileImage::draw(QIcon(), {})).scaled(
                                         96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                   : appIcon.pixmap(96, 96));
  icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon);

  auto* name = new QLabel(QGuiApplication::applicationDisplayName());
  QFont bold = name->font();
  bold.setBold(true);
  // The size is relative to the label's own font, so a 10 point default gives a 14 point name.
  bold.setPointSizeF(bold.pointSizeF() * 1.4);
  name->setFont(bold);
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(name);

  auto* version = new QLabel(versionText());
  version->setObjectName("version");
  version->setAccessibleName(versionText());
  version->setAlignment(Qt::AlignCenter);
  // Lets the user select the version with the mouse and copy it.
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(version);

  auto* blurb = new QLabel(Tr("Full-text search of the documents on your computer and your servers."));
  blurb->setWordWrap(true);
  blurb->setAlignment(Qt::AlignCenter);
  layout->addWidget(blurb);

  auto* buttons = new QDialogButtonBox;
  QPushButton* site = buttons->addButton(Tr("Visit the Web Site"), QDialogButtonBox::HelpRole);
  // The address is read from the settings at each click, not when the dialog is built.
  connect(site, &QPushButton::clicked, this,
          [] { QDesktopServices::openUrl(QUrl(SupportInfo::settingsString("Quorval web site"))); });
  QPushButton* ok = buttons->addButton(LocalizableTr::tr("OK"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addSpacing(8);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

// Fills the two placeholders in order: first the application version, then the processor text.
QString AboutBox::versionText() {
  return TextFormat::fill(Tr("Version %@ (%@)"), {QCoreApplication::applicationVersion(), SupportInfo::processorText()});
}
