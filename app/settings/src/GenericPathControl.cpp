/*
 * Shows a path as a row of buttons, one per folder level, each opening a menu of the levels above
 * it. setGenericPath is for paths of a server and setURL for other locations; both end in showURL,
 * which rebuilds the whole row. Whether mGenericPath is null tells the two apart later, when
 * popUpRevealMenu decides if the menu items can be used. mButtons and mComponentPaths run in
 * parallel, so one index serves both.
 */
#include "settings/GenericPathControl.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include "RemoteBrowserStrings.h"
#include "toolkit/FileContextual.h"

GenericPathControl::GenericPathControl(QWidget* parent)
    : QWidget(parent), mLayout(new QHBoxLayout(this)), mMenu(new QMenu(this)) {
  mLayout->setContentsMargins(2, 0, 2, 0);
  mLayout->setSpacing(0);
  // The stretch stays the last item and pushes the path to the left; showURL inserts its widgets
  // just before it.
  mLayout->addStretch(1);
  // Only a left click has a menu (the reveal menu of the component).
  setContextMenuPolicy(Qt::NoContextMenu);
  setAccessibleName(RemoteBrowserTr::tr("Path"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

GenericPathControl::~GenericPathControl() = default;

void GenericPathControl::setGenericPath(const QString& path) { setGenericPath(path, path); }

void GenericPathControl::setGenericPath(const QString& path, const QString& displayPath) {
  // A null string would mark the path as one set by setURL, so a null path is stored as an empty,
  // non-null one.
  mGenericPath = path.isNull() ? QString("") : path;
  showURL(QUrl(convertAndEncodePath(displayPath)));
}

void GenericPathControl::setURL(const QUrl& url) {
  mGenericPath = QString();
  showURL(url);
}

// Makes a path fit for a URL without a scheme. A path that does not start with a slash gets one,
// and its backslashes become slashes: "C:\Data" turns into "/C:/Data" and then "/C%3a/Data". In a
// path that already starts with a slash, a backslash is an ordinary character and is encoded as
// %5c.
QString GenericPathControl::convertAndEncodePath(const QString& path) {
  QByteArray bytes = path.toUtf8();
  if (!bytes.isEmpty() && bytes[0] != '/') {
    bytes.prepend('/');
    bytes.replace('\\', '/');
  }
  QString encoded;
  encoded.reserve(bytes.size());
  for (const char c : bytes) {
    // A plain char may be signed, and bytes from 0x80 up would then print as more than two hex
    // digits. "é" comes out as %c3%a9.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '/';
    if (plain) {
      encoded += QChar(byte);
    } else {
      encoded += QString::asprintf("%%%02x", unsigned(byte));
    }
  }
  return encoded;
}

void GenericPathControl::showURL(const QUrl& url) {
  mUrl = url;
  // Deleting a widget also takes it out of the layout, so only the stretch is left.
  for (QToolButton* button : mButtons) delete button;
  for (QWidget* separator : mSeparators) delete separator;
  mButtons.clear();
  mSeparators.clear();
  mComponentPaths.clear();

  // Paths from setGenericPath come without a scheme and are not local files here, so they get
  // decoded names but no icons looked up on this machine.
  const QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
  const bool local = url.isLocalFile();
  QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  QString prefix;
  if (parts.isEmpty() && path.startsWith(u'/')) parts << QString();  // the root itself
  static QFileIconProvider sIcons;
  for (int i = 0; i < parts.size(); ++i) {
    // The prefix grows with each level: "/home/docs" gives "/home", then "/home/docs". The root
    // has one empty part and gives "/".
    prefix += u'/' + parts[i];
    if (i > 0) {
      auto* separator = new QLabel(QStringLiteral("›"), this);
      separator->setContentsMargins(2, 0, 2, 0);
      separator->setEnabled(false);
      mLayout->insertWidget(mLayout->count() - 1, separator);
      mSeparators << separator;
    }
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(parts[i].isEmpty() ? QStringLiteral("/") : parts[i]);
    button->setToolTip(prefix);
    button->setFocusPolicy(Qt::TabFocus);
    if (local) button->setIcon(sIcons.icon(QFileInfo(prefix)));
    button->installEventFilter(this);
    const int index = i;
    // A key press or an assistive "press" shows the menu as a click does.
    connect(button, &QToolButton::clicked, this, [this, index] { popUpRevealMenu(index); });
    mLayout->insertWidget(mLayout->count() - 1, button);
    mButtons << button;
    mComponentPaths << (parts[i].isEmpty() ? QStringLiteral("/") : prefix);
  }
}

QString GenericPathControl::componentPath(int index) const { return mComponentPaths.value(index); }

QPoint GenericPathControl::revealMenuOrigin(const QRect& componentRect) const {
  const int size = font().pointSize();
  // The offset depends on the font's point size: at 11 points a component at (100, 4) puts the
  // menu at (83, 5).
  const QPoint offset = size == 11 ? QPoint(-17, 1) : size == 13 ? QPoint(-19, 0) : QPoint(-17, 2);
  return componentRect.topLeft() + offset;
}

bool GenericPathControl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    // The cast serves only to compare pointers; an object that is not one of the buttons gives -1
    // and goes to the base class.
    const int index = int(mButtons.indexOf(static_cast<QToolButton*>(watched)));
    if (index >= 0) {
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) popUpRevealMenu(index);
      // If the press went on to the button, its clicked signal would open the menu a second time.
      return true;  // no other effect, and none for the other buttons
    }
  }
  return QWidget::eventFilter(watched, event);
}

void GenericPathControl::popUpRevealMenu(int index) {
  if (index < 0 || index >= mButtons.size()) return;
  mMenu->setFont(font());
  const bool server = !mGenericPath.isNull();
  if (server) {
    FileContextual::buildRevealSubmenu(mMenu, mComponentPaths[index], false, {});
    // A server's folders cannot be shown on this machine: the items only tell the levels.
    for (QAction* item : mMenu->actions()) item->setEnabled(false);
  } else {
    FileContextual::buildRevealSubmenu(mMenu, mComponentPaths[index], true,
                                       [this](const QString& path) { menuAction(path); });
  }
  if (mMenu->actions().isEmpty()) return;
  // The menu is placed so that the checked item, or else the first one, lies at the computed
  // point.
  QAction* placed = mMenu->actions().first();
  for (QAction* item : mMenu->actions()) {
    if (item->isChecked()) {
      placed = item;
      break;
    }
  }
  // The buttons are direct children of this control, so their geometry is already in the
  // coordinates mapToGlobal expects.
  const QRect rect = mButtons[index]->geometry();
  mMenu->popup(mapToGlobal(revealMenuOrigin(rect)), placed);
}

void GenericPathControl::menuAction(const QString& path) { RevealInFinder(path); }
