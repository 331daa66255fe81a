// QuorvalApp: the application object. It catches what escapes an event handler and shows it
// in the "Internal Error" alert (one at a time), looks up search templates, runs the
// scripting commands (also reached over D-Bus, ScriptingInterface) and makes toolbar items.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "bedrock/CPropertyList.h"
#include "searchcenter/QVTypes.h"

class MoreToolbarItem;
class QObject;

class QuorvalApp : public QApplication {
  Q_OBJECT
public:
  QuorvalApp(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // The event rewrite: a left press with Control (Meta) while
  // "OpenDocumentsInTabsReverseOnControlKey" is YES loses Control, and Return or Enter with
  // Command (Ctrl) or Control (Meta) loses both, so that they act as plain clicks and keys.
  // The application applies it as its event filter, after Qt has recorded the keyboard state,
  // so the state the rest of the application reads (QGuiApplication::keyboardModifiers) keeps
  // the modifiers: Ctrl+Return in a query field runs the query in a new tab. True when the
  // event was changed.
  static bool rewriteEvent(QEvent* event);

  // ---- Uncaught exceptions
  // Logs the exception and schedules the alert unless one is pending, or the reason is the
  // known harmless one.
  static void reportException(const QString& name, const QString& reason, const QString& callStack);
  static bool exceptionAlertPending();
  // The text of the alert's accessory.
  static QString exceptionDescription(const QString& name, const QString& reason,
                                      const QString& callStack);

  // ---- Templates
  // The search templates (default: the engine's, QVGetBookmarks kind 1).
  using TemplateSource = std::function<const std::vector<QVBookmark*>*()>;
  static void setTemplateSource(TemplateSource source);
  // The template of that name (any case), or the default one for an empty name; when none
  // is found, one criterion is appended: empty text, fields 255, operator 4.
  static void getSearchTemplateWithName(const QString& name, QVBookmark* bookmark);

  // ---- Services and scripting commands; each answers an error text, empty when done.
  static QString searchService(const QVariant& text);
  static QString searchFolderService(const QVariant& url);
  // Folders that no index covers answer "Error: This folder is not part of an existing
  // index…" (nothing is sent to any indexer).
  static QString updateFolderService(const QVariant& urls);
  // options: "usingTemplate" (text), "searchFolder" (path), "searchAnywhere" (bool).
  static QString search(const QString& text, const QVariantMap& options);
  static QString updateAll();
  // 0 when done; -10001 for an argument that is neither a text nor a file URL. A folder no
  // index covers, or an engine failure, also sets `error`.
  static int updateFolder(const QVariant& pathOrURL, QString* error = nullptr);

  // ---- Toolbar items
  static MoreToolbarItem* modernToolbarItem(const QString& identifier, const QString& imageName,
                                            const QString& label, const QString& paletteLabel,
                                            const QString& tooltip, QObject* target,
                                            const char* action);
  static MoreToolbarItem* segmentedToolbarItem(const QString& identifier, const QString& label,
                                               const QString& paletteLabel,
                                               const QStringList& segmentImageNames,
                                               const QStringList& segmentTooltips, QObject* target,
                                               const char* action);
  // "NSToolbar Configuration %@": copies an old configuration to the new identifier.
  static bool upgradeToolbarFromOldOne(const QString& oldId, const QString& newId,
                                       const CPropertyList::Dictionary& overriding);
  static bool upgradeToolbarFromOldOnes(const QStringList& oldIds, const QString& newId,
                                        const CPropertyList::Dictionary& overriding);

private:
  static void showExceptionAlert(const QString& description);
};
