/*
 * Finds the applications that can open files, through GIO, and opens files or shows them in the
 * file manager. applicationsForFile() looks them up by content type, openWithApplications() keeps
 * those common to several files, and a menu is built from the result, whose callback receives an
 * application id as openWithApplication() takes it. A second menu lists the folders above a path.
 * The mime data made at the end carries file URLs without offering them as plain text.
 */
#include "toolkit/FileContextual.h"

#include <QAction>
#include <QCollator>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QProcess>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <sys/stat.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace {
QString FromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Copies what it needs out of `info` and takes no reference, so the caller still has to release
// it.
DesktopApplication MakeApplication(GAppInfo* info) {
  DesktopApplication app;
  app.id = FromUtf8(g_app_info_get_id(info));
  app.name = FromUtf8(g_app_info_get_display_name(info));
  if (G_IS_DESKTOP_APP_INFO(info)) app.path = FromUtf8(g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info)));
  if (GIcon* icon = g_app_info_get_icon(info)) {
    gchar* name = g_icon_to_string(icon);
    if (name) {
      const QString iconName = QString::fromUtf8(name);
      // A string that starts with a slash names an image file; any other is looked up in the icon
      // theme.
      app.icon = iconName.startsWith(u'/') ? QIcon(iconName) : QIcon::fromTheme(iconName);
    }
    g_free(name);
  }
  return app;
}

// Case-, accent-insensitive and numbers by value.
QCollator& NameCollator() {
  static QCollator sCollator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as numbers, so "App 2" sorts before "App 10".
    c.setNumericMode(true);
    c.setIgnorePunctuation(false);
    return c;
  }();
  return sCollator;
}

bool SameName(const QString& a, const QString& b) { return NameCollator().compare(a, b) == 0; }

QIcon SmallIconForPath(const QString& path) {
  static QFileIconProvider sProvider;
  return sProvider.icon(QFileInfo(path));
}
}  // namespace

// Gives a null string when the file cannot be queried; applicationsForFile() then finds no
// applications.
QString FileContextual::contentTypeOfFile(const QString& path) {
  GFile* file = g_file_new_for_path(QFile::encodeName(path).constData());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                      nullptr, nullptr);
  QString type;
  if (info) {
    const char* contentType = g_file_info_get_content_type(info);
    gchar* mime = contentType ? g_content_type_get_mime_type(contentType) : nullptr;
    // The content type belongs to `info`, so it is copied before the unref, while the mime string
    // is a new allocation that must be freed.
    type = FromUtf8(mime ? mime : contentType);
    g_free(mime);
    g_object_unref(info);
  }
  g_object_unref(file);
  return type;
}

// The default application, if there is one, comes first; openWithApplications() compares the first
// entries to see whether the files share it.
QList<DesktopApplication> FileContextual::applicationsForFile(const QString& path) {
  QList<DesktopApplication> list;
  const QString type = contentTypeOfFile(path);
  if (type.isEmpty()) return list;
  const QByteArray t = type.toUtf8();
  if (GAppInfo* def = g_app_info_get_default_for_type(t.constData(), FALSE)) {
    list.append(MakeApplication(def));
    g_object_unref(def);
  }
  GList* all = g_app_info_get_all_for_type(t.constData());
  for (GList* l = all; l; l = l->next) {
    DesktopApplication app = MakeApplication(G_APP_INFO(l->data));
    // The list of all applications usually holds the default again, so entries already present are
    // skipped.
    if (!list.contains(app)) list.append(app);
  }
  g_list_free_full(all, g_object_unref);
  return list;
}

// With A, C, B for one file and A, B, D for another, where A is the default of both, the result is
// A, B with a common default. `hasCommonDefault` may be null.
QList<DesktopApplication> FileContextual::openWithApplications(const QStringList& paths, bool* hasCommonDefault) {
  QList<DesktopApplication> common;
  bool started = false, commonDefault = false;
  for (const QString& path : paths) {
    const QList<DesktopApplication> apps = applicationsForFile(path);
    if (apps.isEmpty()) continue;  // a file without applications restricts nothing
    if (!started) {
      common = apps;
      started = commonDefault = true;
      continue;
    }
    // Must run before the erase, which could remove the first entry. Once false the flag stays
    // false, and as long as it is true common.first() is the entry that led every list so far.
    if (common.isEmpty() || !(common.first() == apps.first())) commonDefault = false;
    common.erase(std::remove_if(common.begin(), common.end(),
                                [&](const DesktopApplication& a) { return !apps.contains(a); }),
                 common.end());
  }
  if (common.isEmpty()) commonDefault = false;
  DesktopApplication first;
  // The default is taken out during the sort and put back in front, so the order by name covers
  // only the others.
  if (commonDefault) first = common.takeFirst();
  std::stable_sort(common.begin(), common.end(), [](const DesktopApplication& a, const DesktopApplication& b) {
    return NameCollator().compare(a.name, b.name) < 0;
  });
  if (commonDefault) common.prepend(first);
  if (hasCommonDefault) *hasCommonDefault = commonDefault;
  return common;
}

void FileContextual::buildOpenWithMenu(QMenu* menu, const QStringList& paths, Action action) {
  menu->clear();
  bool hasDefault = false;
  const QList<DesktopApplication> apps = openWithApplications(paths, &hasDefault);
  for (int i = 0; i < apps.size(); ++i) {
    const DesktopApplication& app = apps[i];
    // Two different applications may show the same name; both then get their id in brackets to
    // tell them apart.
    const bool twin = std::any_of(apps.begin(), apps.end(), [&](const DesktopApplication& o) {
      return !(o == app) && SameName(o.name, app.name);
    });
    QAction* item = menu->addAction(app.icon, twin ? app.name + QStringLiteral(" (%1)").arg(app.id) : app.name);
    item->setToolTip(app.path);
    item->setData(app.id);
    // The id is copied into the handler, because `apps` is gone by the time the user picks an
    // item.
    QObject::connect(item, &QAction::triggered, menu, [action, id = app.id] {
      if (action) action(id);
    });
    // The separator sets the common default apart from the sorted rest.
    if (i == 0 && hasDefault) menu->addSeparator();
  }
}

bool FileContextual::openWithApplication(const QString& applicationId, const QStringList& paths) {
  GDesktopAppInfo* info = g_desktop_app_info_new(applicationId.toUtf8().constData());
  if (!info) return false;
  GList* uris = nullptr;
  QList<QByteArray> keep;
  for (const QString& path : paths) {
    // The GList stores bare pointers into these byte arrays, so `keep` has to live until the
    // launch is over. The character data stays in place when the list itself grows.
    keep.append(QUrl::fromLocalFile(path).toEncoded());
    uris = g_list_append(uris, keep.last().data());
  }
  const gboolean ok = g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, nullptr);
  // Frees the links only; the strings belong to `keep`.
  g_list_free(uris);
  g_object_unref(info);
  return ok;
}

// A path is a volume when it lies on another device than its parent folder, or when it is its own
// parent. If either cannot be examined, the answer is no.
bool FileContextual::isVolume(const QString& path) {
  if (path == u"/") return true;
  struct stat self, parent;
  const QString up = QFileInfo(path).absolutePath();
  if (stat(QFile::encodeName(path).constData(), &self) != 0) return false;
  if (stat(QFile::encodeName(up).constData(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// Lists the item first and then its folders upward. With `mounted` the disk is consulted for
// icons, existence and the volume at which to stop; otherwise the path is only cut as text, so
// "/a/b/c" gives c, b and a.
void FileContextual::buildRevealSubmenu(QMenu* menu, const QString& path, bool mounted, Action action) {
  menu->clear();
  auto add = [&](const QString& title, const QString& level) {
    QAction* item = menu->addAction(title);
    item->setData(level);
    QObject::connect(item, &QAction::triggered, menu, [action, level] {
      if (action) action(level);
    });
    return item;
  };
  QString level = QDir::cleanPath(path);
  if (mounted) {
    for (int guard = 0; guard < 4096 && !level.isEmpty(); ++guard) {
      if (level == u"/Volumes") break;
      const QString name = level == u"/" ? QStringLiteral("/") : QFileInfo(level).fileName();
      QAction* item = add(name, level);
      item->setIcon(SmallIconForPath(level));
      item->setEnabled(QFileInfo::exists(level));
      // Tested after adding, so the volume or the root is itself the last entry.
      if (level == u"/" || isVolume(level)) break;
      level = QFileInfo(level).absolutePath();
    }
    return;
  }
  while (!level.isEmpty() && level != u"/") {
    const int slash = int(level.lastIndexOf(u'/'));
    add(slash < 0 ? level : level.mid(slash + 1), level);
    // A slash at 0 means the topmost folder was just added, and -1 a relative name with nothing
    // above it.
    if (slash <= 0) break;
    level = level.left(slash);
  }
}

bool OpenInDefaultApplication(const QString& path) {
  const QUrl url = QUrl::fromLocalFile(path);
  if (QDesktopServices::openUrl(url)) return true;
  // The offscreen and minimal platforms, among others, open nothing themselves.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromUtf8(url.toEncoded())});
}

void RevealInFinder(const QString& path) {
  if (path.isNull()) return;
  const QString uri = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{uri} << QString();
  const QString parent = QFileInfo(path).absolutePath();
  // Holds its own copy of the parent path, since it may run after this function has returned.
  auto openParent = [parent] { OpenInDefaultApplication(parent); };
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    openParent();
    return;
  }
  // The call does not block the interface. An error, or no reply within 5 seconds, opens the
  // parent folder instead, and the watcher deletes itself in either case.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openParent](QDBusPendingCallWatcher* w) {
    if (w->isError()) openParent();
    w->deleteLater();
  });
}

namespace {
// File URLs that never turn into plain text (QMimeData would offer the URLs as text).
class FileURLsMimeData : public QMimeData {
public:
  // The three overrides must leave out the same types, since a receiver may list the formats, test
  // for one or fetch the data directly. Matching by prefix also covers variants with a charset.
  QStringList formats() const override {
    QStringList list = QMimeData::formats();
    list.removeIf([](const QString& f) { return f.startsWith(QStringLiteral("text/plain")); });
    return list;
  }
  bool hasFormat(const QString& mimeType) const override {
    return !mimeType.startsWith(QStringLiteral("text/plain")) && QMimeData::hasFormat(mimeType);
  }

protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType.startsWith(QStringLiteral("text/plain"))) return QVariant();
    return QMimeData::retrieveData(mimeType, type);
  }
};
}  // namespace

// The caller owns the result until it hands it to a drag or the clipboard, which take it over.
QMimeData* NewFileURLsMimeData(const QStringList& paths) {
  auto* data = new FileURLsMimeData;
  QList<QUrl> urls;
  for (const QString& p : paths) urls.append(QUrl::fromLocalFile(p));
  data->setUrls(urls);
  return data;
}
