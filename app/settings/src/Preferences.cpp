/*
 * Runs the settings window: a toolbar with one button per pane, and a content area that takes on
 * the size of the pane shown. The open controller is held in sPreferences. A click goes through
 * toolbarActionWithIdentifier, which creates a pane on first use and keeps it in mLoadedPanes, to
 * switchTo, which fits the window to it. Values are applied when the window loses focus or closes,
 * as seen by eventFilter, and closing also schedules the controller's deletion.
 */
#include "settings/Preferences.h"

#include <QAbstractButton>

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>

#include "settings/PreferencePane.h"
#include "settings/PreferencePaneClass.h"
#include "settings/QVPreferences.h"

namespace {
Preferences* sPreferences = nullptr;
// What a window manager's title bar may take above the window.
constexpr int kTitleBarRoom = 48;

// The controller classes the shell may name.
Preferences* MakeController(const QString& className, const QStringList& paneClassNames) {
  if (className == "QVPreferences") return new QVPreferences(paneClassNames);
  return nullptr;
}
}  // namespace

Preferences* Preferences::uniquePreferencesWithClassName(const QString& className,
                                                         const QStringList& paneClassNames) {
  // An open window wins: both arguments are ignored while one exists.
  if (sPreferences) return sPreferences;
  Preferences* made = MakeController(className, paneClassNames);
  if (!made) return nullptr;
  // Set before setUp, which creates the first pane, so that openedPreferences already answers with
  // this object during that work.
  sPreferences = made;
  made->setUp();
  return made;
}

Preferences* Preferences::openedPreferences() { return sPreferences; }

QStringList Preferences::defaultPaneClassNames() {
  return {"PreferencePaneGeneral", "PreferencePaneSearching", "PreferencePaneViewing",
          "PreferencePaneFiles",   "PreferencePaneUpdate",    "PreferencePaneVersionChecking",
          "PreferencePaneSpotlight", "PreferencePaneQuickLark"};
}

Preferences::Preferences(const QStringList& paneClassNames) {
  // Unknown names are skipped; the order of the rest becomes the toolbar order.
  for (const QString& name : paneClassNames)
    if (const PreferencePaneClass* paneClass = PreferencePaneClass::named(name)) mPaneClasses.push_back(paneClass);
}

Preferences::~Preferences() {
  if (sPreferences == this) sPreferences = nullptr;
  // Without this the window's last events could reach eventFilter during destruction.
  if (mWindow) mWindow->removeEventFilter(this);
  for (auto& [paneClass, pane] : mLoadedPanes) pane->close();
  mLoadedPanes.clear();  // the panes' views go before the window
  mWindow.reset();
}

QMainWindow* Preferences::window() const { return mWindow.get(); }

void Preferences::setUp() {
  mWindow = std::make_unique<QMainWindow>();
  mWindow->setObjectName("preferencesWindow");
  mWindow->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint);
  mWindow->setGeometry(100, 100, 100, 100);
  mWindow->installEventFilter(this);

  mToolbar = new QToolBar(mWindow.get());
  mToolbar->setObjectName("Preferences Toolbar");
  mToolbar->setMovable(false);
  mToolbar->setFloatable(false);
  mToolbar->toggleViewAction()->setVisible(false);
  mToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  mToolbar->setIconSize(QSize(32, 32));
  mToolbarItems = new QActionGroup(mToolbar);
  mToolbarItems->setExclusive(true);
  for (const PreferencePaneClass* paneClass : mPaneClasses) {
    const QString identifier = QString::fromLatin1(paneClass->nibName);
    QAction* item = mToolbar->addAction(paneClass->icon(), paneClass->localizedTitle());
    item->setObjectName(identifier);
    item->setToolTip(paneClass->localizedTitle());
    item->setCheckable(true);
    mToolbarItems->addAction(item);
    connect(item, &QAction::triggered, this, [this, identifier] { toolbarActionWithIdentifier(identifier); });
    if (auto* button = qobject_cast<QAbstractButton*>(mToolbar->widgetForAction(item))) {
      button->setAccessibleName(paneClass->localizedTitle());
      // A screen reader toggles the button itself, which does not trigger its action.
      connect(button, &QAbstractButton::toggled, this, [this, identifier](bool on) {
        if (on) toolbarActionWithIdentifier(identifier);
      });
    }
  }
  mWindow->addToolBar(Qt::TopToolBarArea, mToolbar);

  mContent = new QWidget(mWindow.get());
  mContent->setObjectName("preferencesContent");
  mWindow->setCentralWidget(mContent);

  load();
  if (!mPaneClasses.empty()) toolbarActionWithIdentifier(QString::fromLatin1(mPaneClasses.front()->nibName));
  // Centred only now, because choosing the first pane has just replaced the initial 100 by 100
  // size.
  if (QScreen* screen = mWindow->screen()) {
    QRect frame = mWindow->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    mWindow->move(frame.topLeft());
  }
}

// Returns null for an unknown name. A known pane that this window's toolbar lacks changes nothing,
// and the pane already shown is returned.
PreferencePane* Preferences::switchToPreferencePane(const QString& paneClassName) {
  const PreferencePaneClass* paneClass = PreferencePaneClass::named(paneClassName);
  if (!paneClass) return nullptr;
  toolbarActionWithIdentifier(QString::fromLatin1(paneClass->nibName));
  return mCurrentPrefPane;
}

void Preferences::toolbarActionWithIdentifier(const QString& identifier) {
  const PreferencePaneClass* paneClass = nullptr;
  for (const PreferencePaneClass* candidate : mPaneClasses)
    if (identifier == QLatin1String(candidate->nibName)) paneClass = candidate;
  if (!paneClass) return;
  // Checking the action can toggle its button, whose signal calls this method again. The nested
  // call finds the action checked already and may create and show the pane, so mLoadedPanes is
  // searched only after this loop; searching earlier could create the pane twice.
  for (QAction* item : mToolbarItems->actions())
    if (item->objectName() == identifier) item->setChecked(true);

  PreferencePane* pane = nullptr;
  for (auto& [loadedClass, loaded] : mLoadedPanes)
    if (loadedClass == paneClass) pane = loaded.get();
  if (!pane) {
    mLoadedPanes.emplace_back(paneClass, paneClass->instantiate(this));
    pane = mLoadedPanes.back().second.get();
  }
  switchTo(pane, *paneClass);
}

void Preferences::switchTo(PreferencePane* pane, const PreferencePaneClass& paneClass) {
  if (pane == mCurrentPrefPane) return;
  mCurrentPrefPane = pane;
  mWindow->setWindowTitle(paneClass.localizedTitle());

  if (mCurrentView) mCurrentView->hide();
  QWidget* view = pane->view();
  mCurrentView = view;
  if (!view) return;
  view->setParent(mContent);
  const int toolbarHeight = mToolbar->sizeHint().height();
  const QSize least = view->minimumSizeHint().expandedTo(view->minimumSize());
  QSize size = view->sizeHint().expandedTo(least).expandedTo(QSize(mToolbar->sizeHint().width(), 1));
  const QScreen* screen = mWindow->screen();
  const QRect room = screen ? screen->availableGeometry() : QRect();
  // A tall pane gives way on a small screen, down to what its layout needs (the title bar is
  // left room for).
  if (screen) {
    // With 720 pixels available and a toolbar of 60, 612 remain: a pane wanting 700 gets 612, but
    // one whose layout needs 650 gets 650.
    const int tallest = room.height() - toolbarHeight - kTitleBarRoom;
    size.setHeight(std::max(std::min(size.height(), tallest), least.height()));
  }
  view->setGeometry(QRect(QPoint(0, 0), size));

  // Resizing keeps the window's top-left corner, so its top edge stays where it was, unless
  // the taller window would run off the screen's foot.
  mWindow->setFixedSize(size.width(), size.height() + toolbarHeight);
  const QRect frame = mWindow->frameGeometry();
  // bottom() of a QRect is top + height - 1, hence the + 1: a screen ending at 767 and a frame 700
  // high give a top of 68. The maximum with room.top() keeps the title bar on the screen when the
  // frame is taller than the room.
  if (screen && mWindow->isVisible() && frame.bottom() > room.bottom())
    mWindow->move(frame.left(), std::max(room.top(), room.bottom() + 1 - frame.height()));
  // setParent hides a widget, so it must be shown again each time.
  view->show();
}

// Panes that were not opened are not in mLoadedPanes, so their stored values stay untouched.
void Preferences::applyChanges() {
  for (auto& [paneClass, pane] : mLoadedPanes) pane->applyChanges();
}

bool Preferences::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mWindow.get()) {
    switch (event->type()) {
      case QEvent::WindowActivate:
        // The user may edit again from here on, so a later close has to apply once more.
        mAppliedSinceActivation = false;
        break;
      case QEvent::WindowDeactivate:
        if (!mClosing) {
          applyChanges();
          mAppliedSinceActivation = true;
        }
        break;
      case QEvent::Close:
        windowWillClose();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void Preferences::windowWillClose() {
  if (mClosing) return;
  // A window that lost the focus before closing has already applied.
  if (!mAppliedSinceActivation) applyChanges();
  // Once set, a deactivation that follows the close no longer applies a second time.
  mClosing = true;
  // From now on the shell opens a new window with new panes, which read their values again.
  if (sPreferences == this) sPreferences = nullptr;
  // Deferred because this runs while the window's close event is being delivered, and the
  // destructor deletes that window.
  deleteLater();
}
