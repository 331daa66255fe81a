/*
 * The application object, with the entry points that other programs and scripts use. Events pass a
 * filter that strips certain modifiers, then notify(), which turns an escaping exception into a
 * log line and at most one alert at a time. Search requests start from a stored template, put
 * their text or folder into it and go to a tab through RunInTab(); update requests go straight to
 * the engine. The calls that return a string give an error text on failure. The rest builds
 * toolbar items and carries old toolbar configurations over to new identifiers.
 */
#include "shell/QuorvalApp.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstdio>

#include "ScriptedSearchTarget.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearch.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellException.h"
#include "shell/SupportInfo.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/Alert.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/SegmentedControlWithMenu.h"
#include "toolkit/SystemHelpers.h"
#include "toolkit/TextFormat.h"
#include "toolkit/UserDefaults.h"

namespace {
// Set when an alert is queued and cleared when it is answered with Continue, so it also covers the
// time before the alert appears.
bool sExceptionReportDialogVisible = false;
// When set, this takes the place of the engine's own list of templates.
QuorvalApp::TemplateSource sTemplateSource;

QString Tr(const char* key) { return QCoreApplication::translate("SearchCenterController", key); }
QString ProcessorText() { return SupportInfo::processorText(); }

QString UnexpectedInput() { return QStringLiteral("Error: unexpected input type."); }

QString EngineErrorText(const HierarchicalException& e) {
  return ShellException::hierarchicalReason(e, "[QuorvalApp scripting]");
}

// The tab a Services or scripting search goes to, set up and (when asked) run.
QString RunInTab(const QVBookmark& bookmark, bool performSearch) {
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  if (!shell) return "Error: the application is not ready.";
  // A burst of scripted searches reuses the tab the previous one opened while the user has not
  // touched it: one window for the burst, not one per call.
  ScriptedSearchTarget& target = ScriptedSearchTarget::shared();
  // The remembered tab may no longer be usable, in which case this gives null and a tab is asked
  // for below.
  SearchTabController* tab = target.reusableTab(shell->windows());
  if (tab) {
    for (const auto& controller : shell->windows().searchWindows()) {
      // Only a window that has this tab selected is shown; in another window the tab would stay
      // hidden behind the selected one.
      if (controller->selectedTab() == tab) controller->showWindow();
    }
  } else {
    const bool newTabs = UserDefaults::standardUserDefaults().boolForKey("SearchInNewTabs");
    tab = shell->windows().getNewSearchTabController(true, newTabs);
    if (!tab) return "Error: no search window can show the search.";
    // The tab is remembered before it is set up, so it stays the remembered one even if the setup
    // throws.
    target.remember(shell->windows(), tab);
  }
  try {
    // The last argument is the caller's choice: a text search runs at once, while a folder search
    // is only set up.
    tab->setupWithBookmark(bookmark, true, true, false, true, performSearch);
  } catch (const HierarchicalException& e) {
    return "Error: " + EngineErrorText(e);
  }
  return QString();
}

// The engine sent nothing: no index has a location that holds the folder (or, with an
// empty path, any of the folders).
QString NotIndexedError(const QString& path) {
  const QString text = QCoreApplication::translate("Admin", "This folder is not part of an existing index");
  return path.isEmpty() ? "Error: " + text + "." : QString("Error: %1: “%2”.").arg(text, path);
}

bool IsFileUrl(const QVariant& value, QString* path) {
  QUrl url;
  if (value.typeId() == QMetaType::QUrl) {
    url = value.toUrl();
  } else if (value.typeId() == QMetaType::QString && value.toString().startsWith("file:")) {
    url = QUrl(value.toString());
  }
  if (!url.isValid() || !url.isLocalFile()) return false;
  *path = url.toLocalFile();
  return true;
}
}  // namespace

namespace {
// Applies the event rewrite as the application's event filter: Qt records the keyboard state
// (QGuiApplication::keyboardModifiers) of an incoming event before any filter sees it, so the
// receiver gets the rewritten event while the state keeps the modifiers that were held; Return
// in a query field still knows that Ctrl was down.
class EventRewriteFilter : public QObject {
public:
  using QObject::QObject;

protected:
  // The event is changed in place; returning false lets it go on to its receiver.
  bool eventFilter(QObject*, QEvent* event) override {
    QuorvalApp::rewriteEvent(event);
    return false;
  }
};
}  // namespace

QuorvalApp::QuorvalApp(int& argc, char** argv) : QApplication(argc, argv) {
  // The application is the filter's parent and so deletes it.
  installEventFilter(new EventRewriteFilter(this));
}

// Returns true when the event was changed. The casts rely on the event type tested just before
// them.
bool QuorvalApp::rewriteEvent(QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::MetaModifier) &&
        UserDefaults::standardUserDefaults().boolForKey("OpenDocumentsInTabsReverseOnControlKey")) {
      mouse->setModifiers(mouse->modifiers() & ~Qt::MetaModifier);
      return true;
    }
  } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::MetaModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & both)) {
      // Only Ctrl and Meta go: Ctrl+Shift+Return arrives as Shift+Return.
      key->setModifiers(key->modifiers() & ~both);
      return true;
    }
  }
  return false;
}

// Exceptions must not travel through Qt's event loop, so they stop here and the event counts as
// not handled. The application's own types are caught ahead of std::exception, which keeps their
// name and reason in the report. Other thrown types still pass through.
bool QuorvalApp::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const ShellException& e) {
    reportException(e.name(), e.reason(), QString());
  } catch (const HierarchicalException& e) {
    const ShellException shell = ShellException::fromHierarchical(e, "[QuorvalApp sendEvent:]");
    reportException(shell.name(), shell.reason(), QString());
  } catch (const std::exception& e) {
    reportException("std::exception", QString::fromUtf8(e.what()), QString());
  }
  return false;
}

// The log line is written in every case; the alert can be left out. With the default set, the log
// also gets the call stack, which notify() passes empty.
void QuorvalApp::reportException(const QString& name, const QString& reason, const QString& callStack) {
  if (UserDefaults::standardUserDefaults().boolForKey("NSApplicationShowExceptions")) {
    std::fprintf(stderr, "Uncaught exception: name = %s, reason = %s, user info = (null)\n",
                 name.toUtf8().constData(), reason.toUtf8().constData());
    std::fprintf(stderr, "Uncaught exception call stack:\n%s\n", callStack.toUtf8().constData());
  } else {
    std::fprintf(stderr, "%s: %s\n", name.toUtf8().constData(), reason.toUtf8().constData());
  }
  // This one reason is logged but never shown. Exceptions raised while an alert is queued or open
  // are also only logged, or a repeating fault would stack up alerts.
  if (reason.contains("-[__NSPlaceholderDictionary initWithObjects:forKeys:count:]: attempt to insert nil object") ||
      sExceptionReportDialogVisible) {
    return;
  }
  // Set before the alert is queued, so a second exception arriving in between cannot queue
  // another.
  sExceptionReportDialogVisible = true;
  const QString description = exceptionDescription(name, reason, callStack);
  // The alert runs its own event loop, so it waits until the failing event has been left. The text
  // is captured by value because it must outlive this call.
  QTimer::singleShot(0, qApp, [description] { showExceptionAlert(description); });
}

// True from the moment an alert is queued, not just while it is on screen.
bool QuorvalApp::exceptionAlertPending() { return sExceptionReportDialogVisible; }

QString QuorvalApp::exceptionDescription(const QString& name, const QString& reason,
                                         const QString& callStack) {
  // The values stand in the order of the %@ marks, seven of each; a mark added to the text needs
  // its value at the same place.
  return TextFormat::fill(
      Tr("Quorval: version %@ (%@)\nSystem: %@\nException name: %@\nReason: %@\nUser Info: %@\n\nCall stack:\n%@"),
      {QCoreApplication::applicationVersion(), ProcessorText(),
       QSysInfo::prettyProductName() + " (" + QSysInfo::kernelVersion() + ")", name,
       reason, QString("(null)"), callStack});
}

void QuorvalApp::showExceptionAlert(const QString& description) {
  Alert alert;
  alert.setMessageText(Tr("Internal Error"));
  alert.setInformativeText(TextFormat::fill(
      Tr("An uncaught exception was raised.\nPlease copy the exception description below, and report "
         "it to: %@\nThank you!\n\nYou may choose to continue, but the application could behave "
         "inconsistently."),
      {SupportInfo::settingsString("Quorval engineering address")}));
  auto* text = new QPlainTextEdit;
  text->setReadOnly(true);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(9);
  text->setFont(fixed);
  text->setPlainText(description);
  text->setMinimumWidth(600);
  text->setFixedHeight(200);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  alert.setTextWidth(600);  // the texts wrap as wide as the description below them
  alert.setAccessoryView(text);
  // The order of adding decides the answer: Crash is the first button, which the test after
  // runModal() relies on.
  alert.addButtonWithTitle(Tr("Crash"));
  alert.addButtonWithTitle(Tr("Continue"));
  // Resizable, never smaller than its opening size.
  alert.setSizeGripEnabled(true);
  if (alert.layout()) alert.layout()->setSizeConstraint(QLayout::SetMinimumSize);
  const int answer = alert.runModal();
  // _Exit ends the process at once with status 1: no destructors or exit handlers run, so nothing
  // still held in memory gets saved.
  if (answer == Alert::FirstButton) std::_Exit(1);
  sExceptionReportDialogVisible = false;
}

// An empty function brings back the engine's own templates.
void QuorvalApp::setTemplateSource(TemplateSource source) { sTemplateSource = std::move(source); }

// An empty name asks for the first template marked as default, any other name for the first that
// matches regardless of case. The result goes into the caller's bookmark, which should be a fresh
// one: the fallback adds a criterion to it without clearing what it holds.
void QuorvalApp::getSearchTemplateWithName(const QString& name, QVBookmark* bookmark) {
  const std::vector<QVBookmark*>* templates = nullptr;
  if (sTemplateSource) {
    templates = sTemplateSource();
  } else if (sSearchCenterRef) {
    templates = QVGetBookmarks(sSearchCenterRef, 1);
  }
  bool copied = false;
  if (templates) {
    for (const QVBookmark* t : *templates) {
      const bool match = name.isEmpty() ? t->defaultTemplate
                                        : QString::fromStdString(t->name).compare(name, Qt::CaseInsensitive) == 0;
      if (match) {
        *bookmark = *t;
        copied = true;
        break;
      }
    }
  }
  // This covers a missing list as well as one without a match. A matching template that has no
  // queries is not touched here; TemplateFor() handles that case.
  if (!copied) {
    QVQuery criterion;
    criterion.searchFields = 255;
    criterion.queryOperator = 4;
    bookmark->queries.push_back(criterion);
  }
}

namespace {
// The default template, or the named one; an unknown name falls back to the default.
QVBookmark TemplateFor(const QString& name) {
  // getSearchTemplateWithName() does not report whether it matched, so the name in the bookmark
  // has to tell: a copied template brings its name along, while the fallback leaves it empty.
  QVBookmark bookmark;
  if (!name.isEmpty()) {
    QuorvalApp::getSearchTemplateWithName(name, &bookmark);
    // A name that matched nothing got the single fallback criterion: use the default instead.
    QVBookmark fallback;
    QuorvalApp::getSearchTemplateWithName(QString(), &fallback);
    const bool found = !bookmark.name.empty() &&
                       QString::fromStdString(bookmark.name).compare(name, Qt::CaseInsensitive) == 0;
    if (!found) bookmark = fallback;
  } else {
    QuorvalApp::getSearchTemplateWithName(QString(), &bookmark);
  }
  // The callers write to queries.front(), which is undefined on an empty list, so at least one
  // criterion must exist.
  if (bookmark.queries.empty()) {
    QVQuery criterion;
    criterion.searchFields = 255;
    criterion.queryOperator = 4;
    bookmark.queries.push_back(criterion);
  }
  return bookmark;
}
}  // namespace

QString QuorvalApp::searchService(const QVariant& text) {
  // The type must be exactly a string; a number is refused although it could be converted.
  if (text.typeId() != QMetaType::QString) return UnexpectedInput();
  try {
    QVBookmark bookmark = TemplateFor(QString());
    // Only the text of the first criterion is replaced; its fields and operator stay as the
    // template has them, as do any further criteria.
    bookmark.queries.front().searchString = text.toString().toStdString();
    return RunInTab(bookmark, true);
  } catch (const HierarchicalException& e) {
    return "Error: " + EngineErrorText(e);
  }
}

QString QuorvalApp::searchFolderService(const QVariant& url) {
  QString path;
  if (!IsFileUrl(url, &path)) return UnexpectedInput();
  try {
    QVBookmark bookmark = TemplateFor(QString());
    bookmark.searchFolder = path.toStdString();
    // Nothing is searched yet, since no text was given: the tab opens with the folder filled in.
    return RunInTab(bookmark, false);
  } catch (const HierarchicalException& e) {
    return "Error: " + EngineErrorText(e);
  }
}

QString QuorvalApp::updateFolderService(const QVariant& urls) {
  const QStringList items = urls.toStringList();
  // toStringList() also turns a single string into a list of one, so the type is tested as well as
  // the length.
  if (urls.typeId() != QMetaType::QStringList || items.isEmpty()) return UnexpectedInput();
  std::vector<std::string> paths;
  for (const QString& item : items) {
    QString path;
    // Every item is checked before the engine is called, so one bad item refuses the whole request
    // and no folder is updated. A file, or a folder that does not exist, counts as bad.
    if (!IsFileUrl(item, &path) || !QFileInfo(path).isDir()) return UnexpectedInput();
    paths.push_back(path.toStdString());
  }
  if (!sSearchCenterRef) return "Error: the application is not ready.";
  try {
    // A false result means that no index covers the folders. The message names the folder if there
    // was just one; with two or more it names none.
    if (!QVUpdatePathsForRelevantCollections(sSearchCenterRef, nullptr, paths))
      return NotIndexedError(paths.size() == 1 ? QString::fromStdString(paths.front()) : QString());
  } catch (const HierarchicalException& e) {
    return "Error: " + EngineErrorText(e);
  }
  return QString();
}

QString QuorvalApp::search(const QString& text, const QVariantMap& options) {
  if (!sSearchCenterRef) return QString();
  try {
    // A missing option reads as an empty string, which selects the default template.
    QVBookmark bookmark = TemplateFor(options.value("usingTemplate").toString());
    const QString folder = options.value("searchFolder").toString();
    // A path that is not an existing folder is ignored without an error, and the template's own
    // folder stays in force.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) bookmark.searchFolder = folder.toStdString();
    // Comes after the folder is set, so searchAnywhere wins when both options are given, and it
    // clears the template's folder too.
    if (options.value("searchAnywhere").toBool()) bookmark.searchFolder.clear();
    bookmark.queries.front().searchString = text.toStdString();
    return RunInTab(bookmark, true);
  } catch (const HierarchicalException& e) {
    return "Error: " + EngineErrorText(e);
  }
}

QString QuorvalApp::updateAll() {
  if (!sSearchCenterRef) return QString();
  try {
    QVUpdateAllRunningIndices(sSearchCenterRef, false);
  } catch (const HierarchicalException& e) {
    return "Error: " + EngineErrorText(e);
  }
  return QString();
}

// The return value reports only a wrong argument type, as -10001. Other failures return 0 and put
// their text in error, which may be null. On success error is not written, so the caller should
// pass an empty string.
int QuorvalApp::updateFolder(const QVariant& pathOrURL, QString* error) {
  QString path;
  if (!IsFileUrl(pathOrURL, &path)) {
    // Unlike the folder services, this also takes a plain path: "/data/a" is used as it stands.
    if (pathOrURL.typeId() != QMetaType::QString) return -10001;
    path = pathOrURL.toString();
  }
  if (!sSearchCenterRef) return 0;
  try {
    // The update comes first in the condition, so it runs even when the caller passes no error
    // string.
    if (!QVUpdatePathForRelevantCollections(sSearchCenterRef, nullptr, path.toUtf8().constData()) && error)
      *error = NotIndexedError(path);
  } catch (const HierarchicalException& e) {
    if (error) *error = "Error: " + EngineErrorText(e);
  }
  return 0;
}

// The action must be a SLOT() string for a slot without arguments, because the connections are
// made by signature.
MoreToolbarItem* QuorvalApp::modernToolbarItem(const QString& identifier, const QString& imageName,
                                               const QString& label, const QString& paletteLabel,
                                               const QString& tooltip, QObject* target,
                                               const char* action) {
  auto* item = new MoreToolbarItem(label);
  item->setObjectName(identifier);
  // Only a null string takes the label instead; an empty one that is not null stays empty. The
  // tooltip follows the same rule.
  item->setProperty("paletteLabel", paletteLabel.isNull() ? label : paletteLabel);
  item->setToolTip(tooltip.isNull() ? label : tooltip);
  auto* button = new QToolButton;
  button->setFixedSize(31, 25);
  // An icon of the desktop theme comes first, and imageName is then tried as a file or resource
  // path.
  button->setIcon(QIcon::fromTheme(imageName, QIcon(imageName)));
  button->setIconSize(QSize(18, 18));
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setToolTip(item->toolTip());
  QFont font = button->font();
  font.setPointSize(13);
  button->setFont(font);
  // Gives code that has only the button, such as a slot looking at its sender, a way back to the
  // item.
  button->setProperty("toolbarItem", QVariant::fromValue<QObject*>(item));
  item->setItemWidget(button);
  if (target && action) {
    QObject::connect(button, SIGNAL(clicked()), target, action);
    // The item can be triggered apart from its button, so both lead to the same slot. For
    // ShareItemID only the button does.
    if (identifier != "ShareItemID") QObject::connect(item, SIGNAL(triggered()), target, action);
  }
  return item;
}

MoreToolbarItem* QuorvalApp::segmentedToolbarItem(const QString& identifier, const QString& label,
                                                  const QString& paletteLabel,
                                                  const QStringList& segmentImageNames,
                                                  const QStringList& segmentTooltips,
                                                  QObject* target, const char* action) {
  auto* item = new MoreToolbarItem(label);
  item->setObjectName(identifier);
  item->setProperty("paletteLabel", paletteLabel.isNull() ? label : paletteLabel);
  auto* control = new SegmentedControlWithMenu;
  auto* menu = new QMenu(label);
  for (int i = 0; i < segmentImageNames.size(); ++i) {
    const QString name = segmentImageNames[i];
    // value() gives an empty string past the end of the list, so fewer tooltips than images are
    // allowed.
    control->addSegment(QString(), QIcon::fromTheme(name, QIcon(name)), segmentTooltips.value(i));
    control->segment(i)->setFixedSize(25, 25);
    QAction* entry = menu->addAction(segmentTooltips.value(i));
    // The entry carries the index of its segment, so menu entries and segments are numbered alike
    // from 0.
    entry->setData(i);
  }
  // Each 25-wide segment gets 26, plus 5 for the whole: three segments make 83.
  control->setFixedSize(int(segmentImageNames.size()) * 26 + 5, 25);
  item->setItemWidget(control);
  item->setMenu(menu);
  if (target && action) {
    QObject::connect(control, SIGNAL(segmentClicked(int)), target, action);
  }
  return item;
}

// Returns true if a configuration for newId exists afterwards. One that is already there stays
// untouched, so overriding applies only while copying and a user's later changes survive the next
// start. The old configuration is kept.
bool QuorvalApp::upgradeToolbarFromOldOne(const QString& oldId, const QString& newId,
                                          const CPropertyList::Dictionary& overriding) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const QString key = "NSToolbar Configuration %1";
  if (defaults.dictionaryForKey(key.arg(newId))) return true;
  auto old = defaults.dictionaryForKey(key.arg(oldId));
  if (!old) return false;
  // Entries in overriding replace those of the same name in the copy; the others keep their old
  // values.
  for (const auto& [name, value] : overriding) (*old)[name] = value;
  defaults.setObject(key.arg(newId), CPropertyList::MakeDictionary(*old));
  return true;
}

bool QuorvalApp::upgradeToolbarFromOldOnes(const QStringList& oldIds, const QString& newId,
                                           const CPropertyList::Dictionary& overriding) {
  // The order of oldIds is the order of preference, as the first one with a stored configuration
  // is used. An existing new configuration ends the loop at its first step.
  for (const QString& oldId : oldIds) {
    if (upgradeToolbarFromOldOne(oldId, newId, overriding)) return true;
  }
  // Nothing was found to copy, so the overriding entries alone become the configuration.
  UserDefaults::standardUserDefaults().setObject("NSToolbar Configuration " + newId,
                                                 CPropertyList::MakeDictionary(overriding));
  return true;
}
