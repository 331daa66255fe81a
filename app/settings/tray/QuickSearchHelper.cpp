/*
 * Opens a small search field from the tray icon, its menu, the shortcut or D-Bus, all through
 * ShowSearchField(), and sends the entered text over the session bus. Settings are read once
 * directly while the shortcut is set up, and again on a worker thread after each change signal;
 * both readings end in apply() on the main thread.
 */
#include "QuickSearchHelper.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFutureWatcher>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "DisplayModifierWatcher.h"
#include "bedrock/CPreferences.h"
#include "settings/QuickLark.h"

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("QuickLark", key); }
}  // namespace

QuickSearchHelper::QuickSearchHelper() {
  // The window has no parent, so the destructor deletes it.
  mWindow = new QWidget(nullptr, Qt::Window);
  mWindow->setWindowTitle(Tr("Quick Search"));
  auto* layout = new QVBoxLayout(mWindow);
  mField = new QLineEdit(mWindow);
  mField->setAccessibleName(Tr("Search with Quorval Search"));
  mField->setPlaceholderText(Tr("Search with Quorval Search"));
  mField->setMinimumWidth(320);
  layout->addWidget(mField);
  connect(mField, &QLineEdit::returnPressed, this, &QuickSearchHelper::search);

  const QIcon icon = QIcon::fromTheme("quorval-search", QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
  mTray = new QSystemTrayIcon(icon, this);
  mTray->setToolTip(Tr("Quorval Search"));
  auto* menu = new QMenu;
  menu->addAction(Tr("Search…"), this, &QuickSearchHelper::ShowSearchField);
  menu->addSeparator();
  menu->addAction(Tr("Quit"), this, &QuickSearchHelper::Quit);
  mTray->setContextMenu(menu);
  connect(mTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Trigger is the plain click; the context menu opens by itself.
    if (reason == QSystemTrayIcon::Trigger) ShowSearchField();
  });
  // The helper belongs to its session: it ends with the session's bus.
  auto* watch = new QTimer(this);
  connect(watch, &QTimer::timeout, this, [] {
    if (!QDBusConnection::sessionBus().isConnected()) QCoreApplication::quit();
  });
  watch->start(2000);
  auto* shortcut = new DisplayModifierWatcher(this);
  QString why;
  if (shortcut->start(&why)) {
    // Set only after a successful start, so apply() can take null to mean that there is no
    // shortcut.
    mShortcut = shortcut;
    connect(mShortcut, &DisplayModifierWatcher::shortcutPressed, this, &QuickSearchHelper::ShowSearchField);
    apply(readSettings());
  } else {
    qInfo("quorval-tray: no keyboard shortcut (%s); the tray icon opens the search field", qPrintable(why));
    delete shortcut;
  }
  // Without a tray (a desktop that has none), the field is still reached over D-Bus.
  if (QSystemTrayIcon::isSystemTrayAvailable()) mTray->show();
}

QuickSearchHelper::~QuickSearchHelper() {
  // QSystemTrayIcon does not own its context menu, and the menu was made without a parent.
  delete mTray->contextMenu();
  delete mWindow;
}

bool QuickSearchHelper::registerOnBus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Registration fails when the name is already taken, and main() then ends this process.
  if (!bus.registerService(QuickLark::kService)) return false;
  // Only slots marked Q_SCRIPTABLE are exported, so prefsUpdated() is not callable as a method of
  // the object.
  bus.registerObject(QuickLark::kPath, this, QDBusConnection::ExportScriptableSlots);
  // The empty service name matches the signal from whichever connection emits it.
  bus.connect(QString(), QuickLark::kPath, QuickLark::kInterface, QuickLark::kPrefsUpdated, this,
              SLOT(prefsUpdated()));
  return true;
}

void QuickSearchHelper::Quit() { QCoreApplication::quit(); }

void QuickSearchHelper::ShowSearchField() {
  mField->clear();
  mWindow->show();
  mWindow->raise();
  mWindow->activateWindow();
  mField->setFocus();
}

void QuickSearchHelper::prefsUpdated() {
  // Readings may finish out of order. With two signals close together, readings 1 and 2 start and
  // mReadings is 2; if 1 finishes last, it differs from 2 and its older values are dropped.
  const uint64_t reading = ++mReadings;
  auto* done = new QFutureWatcher<Settings>(this);
  connect(done, &QFutureWatcher<Settings>::finished, this, [this, done, reading] {
    if (reading == mReadings) apply(done->result());  // a later change was read after it
    done->deleteLater();
  });
  // The future is set after the connection, so that a reading that finishes at once is still
  // noticed.
  done->setFuture(QtConcurrent::run(&QuickSearchHelper::readSettings));
}

// Runs on a worker thread as well, so it is static and touches no member of the helper.
QuickSearchHelper::Settings QuickSearchHelper::readSettings() {
  const CPreferences domain(QuickLark::kDomain);
  Settings settings;
  // A missing key counts as enabled; the two below fall back to the default shortcut.
  settings.enabled = domain.GetBool(QuickLark::kEnabledKey).value_or(true);
  settings.modifierKeys = domain.GetInteger(QuickLark::kModifierKeysKey).value_or(QuickLark::kDefaultModifierKeys);
  settings.modifierKeysCount =
      domain.GetInteger(QuickLark::kModifierKeysCountKey).value_or(QuickLark::kDefaultModifierKeysCount);
  return settings;
}

void QuickSearchHelper::apply(const Settings& settings) {
  if (!settings.enabled) return Quit();
  if (mShortcut) mShortcut->setShortcut(settings.modifierKeys, settings.modifierKeysCount);
}

void QuickSearchHelper::search() {
  const QString text = mField->text().trimmed();
  // Blank text sends nothing and leaves the window open.
  if (text.isEmpty()) return;
  QDBusMessage call = QDBusMessage::createMethodCall("com.hvnsoft.Quorval", "/com/hvnsoft/Quorval",
                                                     "com.hvnsoft.Quorval.Scripting", "SearchText");
  call << QVariant::fromValue(QDBusVariant(text));
  // NoBlock sends the call without waiting for a reply, so the window hides at once, whatever
  // becomes of the search.
  QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
  mWindow->hide();
}
