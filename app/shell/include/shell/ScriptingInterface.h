// ScriptingInterface: the application's commands on the session bus, service
// "com.hvnsoft.Quorval", object "/com/hvnsoft/Quorval", interface
// "com.hvnsoft.Quorval.Scripting". Each command answers a text: empty when done, else the
// error ("Error: unexpected input type." for an argument of the wrong kind). From a shell:
//   gdbus call --session --dest com.hvnsoft.Quorval --object-path /com/hvnsoft/Quorval
//     --method com.hvnsoft.Quorval.Scripting.SearchText "<'wombat'>"
#pragma once

#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class ScriptingInterface : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.hvnsoft.Quorval.Scripting")
public:
  static constexpr const char* kService = "com.hvnsoft.Quorval";
  static constexpr const char* kPath = "/com/hvnsoft/Quorval";
  static constexpr const char* kInterface = "com.hvnsoft.Quorval.Scripting";

  explicit ScriptingInterface(QObject* parent = nullptr);
  // Registers the object on the session bus; false when there is no bus.
  bool registerObject();

public slots:
  // Services: a search for a text; a search folder (a file URL); an update of folders
  // (a list of file URLs of folders).
  QString SearchText(const QDBusVariant& text);
  QString SearchFolder(const QDBusVariant& url);
  QString UpdateFolders(const QDBusVariant& urls);
  // Scripting: a search with options "usingTemplate", "searchFolder", "searchAnywhere".
  QString Search(const QString& text, const QVariantMap& options);
  QString UpdateAll();
  // A path or file URL; answers 0, or -10001 for any other kind of argument. A folder that
  // no index covers, or an engine failure, is a D-Bus error
  // "com.hvnsoft.Quorval.Error.Engine" with its text.
  int UpdateFolder(const QDBusVariant& pathOrURL);
  // A second copy hands its command line over here; the first copy comes to the front.
  void OpenArguments(const QStringList& arguments);

signals:
  void argumentsReceived(const QStringList& arguments);
};
