// Open-with menus from desktop entries and mimeapps.list of the test's XDG folders, reveal
// submenus, and the reveal through a FileManager1 peer on the test's own session bus.
#include <QAction>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QProcess>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/FileContextual.h"

namespace {
// Creates the parent folders as needed and replaces what the file held, since WriteOnly truncates.
// The file is closed on return, so tools started afterwards read the whole text.
void WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// The id is the file name that the menus later hand back or show in brackets. Both texts are
// filled in by a single arg call, so a percent mark inside the name is not replaced again. Run
// update-desktop-database afterwards, as that tool writes the index from types to entries.
void DesktopEntry(const QString& id, const QString& name, const QString& types) {
  WriteText(qEnvironmentVariable("XDG_DATA_HOME") + "/applications/" + id,
            QString("[Desktop Entry]\nType=Application\nName=%1\nExec=true %f\nMimeType=%2\n")
                .arg(name, types).toUtf8());
}

// A separator becomes "---" and keeps its place, so an index into this list is also an index into
// menu.actions().
QStringList Titles(QMenu& menu) {
  QStringList titles;
  for (QAction* a : menu.actions()) titles << (a->isSeparator() ? QString("---") : a->text());
  return titles;
}
}  // namespace

// A file manager on the private session bus that records what it was asked to show.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  // Grows with each call, so a test sees repeated requests as well.
  QStringList shown;
public Q_SLOTS:
  // Q_SCRIPTABLE is what lets the slot be exported under ExportScriptableSlots. The second string
  // is part of the D-Bus signature and has to be declared although it is not used.
  Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// Builds its own small desktop in the test's XDG folders and checks the menus made from it.
// initTestCase sets up two file types, three applications and two defaults once, and the tests
// share them. Qt Test runs the slots in the order they are declared, and sameNamesShowTheirIds
// adds a fourth application that stays, so a test placed after it sees one more entry for the
// "other" type. The reveal test registers a file manager on the session bus and waits for the
// request to arrive.
class FileContextualTest : public QObject {
  Q_OBJECT
  QString mFiles;

private Q_SLOTS:
  void initTestCase() {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // Each type is tied to a file name pattern, so the short texts written below get their type
    // from the extension.
    WriteText(data + "/mime/packages/quorval-test.xml",
              "<?xml version=\"1.0\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "<mime-type type=\"application/x-quorval-sample\"><glob pattern=\"*.qvsample\"/></mime-type>\n"
              "<mime-type type=\"application/x-quorval-other\"><glob pattern=\"*.qvother\"/></mime-type>\n"
              "</mime-info>\n");
    QCOMPARE(QProcess::execute("update-mime-database", {data + "/mime"}), 0);
    // The three applications take both types. "Zeta Viewer" sorts last by name, so finding it
    // first in a menu shows that the default was moved ahead.
    DesktopEntry("zeta-viewer.desktop", "Zeta Viewer", "application/x-quorval-sample;application/x-quorval-other;");
    DesktopEntry("alpha-editor.desktop", "Alpha Editor", "application/x-quorval-sample;application/x-quorval-other;");
    DesktopEntry("mid-tool.desktop", "Mid Tool", "application/x-quorval-sample;application/x-quorval-other;");
    QCOMPARE(QProcess::execute("update-desktop-database", {data + "/applications"}), 0);
    // The two types get different defaults, which differentDefaultsGiveNoSeparator depends on.
    WriteText(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list",
              "[Default Applications]\napplication/x-quorval-sample=zeta-viewer.desktop\n"
              "application/x-quorval-other=mid-tool.desktop\n");
    mFiles = qtestsupport::TestRoot() + "/files";
    WriteText(mFiles + "/report.qvsample", "sample");
    WriteText(mFiles + "/notes.qvother", "other");
  }

  void contentTypeComesFromTheMimeDatabase() {
    QCOMPARE(FileContextual::contentTypeOfFile(mFiles + "/report.qvsample"), QString("application/x-quorval-sample"));
  }

  void openWithOneFileDefaultFirstThenByName() {
    const auto apps = FileContextual::applicationsForFile(mFiles + "/report.qvsample");
    QVERIFY(apps.size() >= 3);
    QCOMPARE(apps.first().id, QString("zeta-viewer.desktop"));
    QMenu menu;
    QString chosen;
    FileContextual::buildOpenWithMenu(&menu, {mFiles + "/report.qvsample"}, [&](const QString& id) { chosen = id; });
    QCOMPARE(Titles(menu), (QStringList{"Zeta Viewer", "---", "Alpha Editor", "Mid Tool"}));
    // Index 2 counts the separator: 0 is "Zeta Viewer", 1 is "---", 2 is "Alpha Editor".
    // Triggering it passes the desktop id to the callback, not the title.
    menu.actions()[2]->trigger();
    QCOMPARE(chosen, QString("alpha-editor.desktop"));
  }

  void differentDefaultsGiveNoSeparator() {
    QMenu menu;
    // The files agree on the applications but not on the default, so nothing is put ahead and the
    // names are simply sorted.
    FileContextual::buildOpenWithMenu(&menu, {mFiles + "/report.qvsample", mFiles + "/notes.qvother"}, {});
    QCOMPARE(Titles(menu), (QStringList{"Alpha Editor", "Mid Tool", "Zeta Viewer"}));
  }

  void sameNamesShowTheirIds() {
    // Only the "other" type is claimed, so menus for the sample file keep their three entries.
    DesktopEntry("alpha-editor-beta.desktop", "Alpha Editor", "application/x-quorval-other;");
    QCOMPARE(QProcess::execute("update-desktop-database", {qEnvironmentVariable("XDG_DATA_HOME") + "/applications"}), 0);
    // Makes a new menu on each call, because the wait below evaluates its expression again and
    // again until the new entry turns up.
    const auto openWith = [this] {
      QMenu menu;
      FileContextual::buildOpenWithMenu(&menu, {mFiles + "/notes.qvother"}, {});
      return Titles(menu);
    };
    // GIO notices the changed folder through its file monitor, a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(openWith().contains("Alpha Editor (alpha-editor-beta.desktop)"), 10000);
    const QStringList titles = openWith();
    QCOMPARE(titles.first(), QString("Mid Tool"));
    // The older entry gets its id as well; it was plain "Alpha Editor" while the name was unique.
    QVERIFY(titles.contains("Alpha Editor (alpha-editor.desktop)"));
    QVERIFY(titles.contains("Alpha Editor (alpha-editor-beta.desktop)"));
  }

  void revealSubmenus() {
    QMenu menu;
    const QString file = mFiles + "/report.qvsample";
    // The entries climb from the file through its parent folders and end at a volume.
    FileContextual::buildRevealSubmenu(&menu, file, true, {});
    const QStringList titles = Titles(menu);
    QCOMPARE(titles.first(), QString("report.qvsample"));
    QCOMPARE(titles[1], QString("files"));
    QVERIFY(FileContextual::isVolume(menu.actions().last()->data().toString()));
    for (QAction* a : menu.actions()) QVERIFY(a->isEnabled());
    // The same menu is filled again and the old entries are gone, so the builder clears it first.
    // This path stops at "srv", with no entry for the root.
    FileContextual::buildRevealSubmenu(&menu, "/srv/data/file", false, {});
    QCOMPARE(Titles(menu), (QStringList{"file", "data", "srv"}));
    // Each action carries the path up to its own level: "data" stands for /srv/data.
    QCOMPARE(menu.actions()[1]->data().toString(), QString("/srv/data"));
  }

  void revealAsksTheFileManager() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) QSKIP("no session bus");
    FakeFileManager manager;
    // The object is registered before the name, so whoever sees the name on the bus can already
    // call it.
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportScriptableSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
    RevealInFinder(mFiles + "/report.qvsample");
    // Waits with the event loop running, which is needed for the call to reach the slot in this
    // same process.
    QTRY_COMPARE(manager.shown, QStringList{"file://" + mFiles + "/report.qvsample"});
    bus.unregisterService("org.freedesktop.FileManager1");
  }

  void dragDataOffersNoText() {
    // The caller owns the returned object. The space in the name makes the URL differ from the
    // path.
    std::unique_ptr<QMimeData> data(NewFileURLsMimeData({"/tmp/a b.txt"}));
    QVERIFY(data->hasUrls());
    // What other programs are offered: the URL list only.
    QVERIFY(!data->formats().contains("text/plain"));
    QVERIFY(!data->hasFormat("text/plain;charset=utf-8"));
  }
};

QUORVAL_QTEST_MAIN(FileContextualTest)
#include "FileContextual_test.moc"
