// The path control: the URL text of server paths, the two states, the components, the
// reveal menu on a left click (placed by the font size; none on a right click), and the
// reveal of a local item through a file manager on the test's own session bus.
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "qtestsupport/QtTestEnvironment.h"
#include "settings/GenericPathControl.h"

// A file manager on the private session bus that records what it was asked to show.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  QStringList shown;
public Q_SLOTS:
  // Must be scriptable, because the test exports this object with ExportScriptableSlots and other
  // slots would not be reachable over the bus. The second argument is ignored.
  Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

namespace {
QStringList Texts(const GenericPathControl& control) {
  QStringList texts;
  for (QToolButton* b : control.componentButtons()) texts << b->text();
  return texts;
}

// Null when no popup is open, which is how the right-click check knows that no menu appeared.
QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
}  // namespace

// The tests that open the menu need real, exposed windows, because it is a popup placed in global
// coordinates. The others work on the control alone or on its static encoder.
class GenericPathControlTest : public QObject {
  Q_OBJECT
private slots:
  void convertAndEncodePath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("encoded");
    // Without a leading slash, backslashes count as separators and a slash is put in front, so
    // "C:\Data" first reads "/C:/Data" and then has its colon escaped as %3a.
    QTest::newRow("drive and backslashes") << "C:\\Data" << "/C%3a/Data";
    QTest::newRow("space") << "/Users/Shared/My Files" << "/Users/Shared/My%20Files";
    QTest::newRow("tilde") << "/home/~ann" << "/home/%7eann";
    // É is the two UTF-8 bytes C3 89 and é is C3 A9. Each byte gets its own escape, with
    // lower-case hex digits.
    QTest::newRow("accented, byte by byte") << "/srv/Été" << "/srv/%c3%89t%c3%a9";
    QTest::newRow("kept characters") << "/a-b.c_d/0-9" << "/a-b.c_d/0-9";
    // With a leading slash, the backslash is an ordinary character of the name, so it is escaped
    // as %5c and not turned into a separator.
    QTest::newRow("a rooted path keeps its backslashes") << "/odd\\name" << "/odd%5cname";
    QTest::newRow("relative") << "share\\docs\\a+b" << "/share/docs/a%2bb";
    QTest::newRow("percent") << "/100%" << "/100%25";
    QTest::newRow("empty") << "" << "";
  }
  void convertAndEncodePath() {
    QFETCH(QString, path);
    QFETCH(QString, encoded);
    QCOMPARE(GenericPathControl::convertAndEncodePath(path), encoded);
  }

  // One control goes through both states in turn, so the order matters: isNull() at the end shows
  // that setURL() drops the server path set before it.
  void aServerPathUntilALocalURL() {
    GenericPathControl control;
    QVERIFY(control.genericPath().isNull());
    control.setGenericPath("C:\\Data\\My Files");
    QCOMPARE(control.genericPath(), QString("C:\\Data\\My Files"));
    QCOMPARE(control.url().path(QUrl::FullyDecoded), QString("/C:/Data/My Files"));
    QCOMPARE(Texts(control), (QStringList{"C:", "Data", "My Files"}));
    // The second argument only changes what is displayed: the buttons read "Archive Server" and
    // "index", while genericPath() still returns "/srv/index".
    control.setGenericPath("/srv/index", "Archive Server/index");
    QCOMPARE(control.genericPath(), QString("/srv/index"));
    QCOMPARE(Texts(control), (QStringList{"Archive Server", "index"}));
    control.setURL(QUrl::fromLocalFile(QDir::tempPath()));
    QVERIFY(control.genericPath().isNull());
    QCOMPARE(Texts(control).last(), QDir(QDir::tempPath()).dirName());
    QVERIFY(!control.componentButtons().last()->icon().isNull());
    QCOMPARE(control.componentPath(int(Texts(control).size()) - 1), QDir::tempPath());
  }

  void aLeftClickPlacesTheMenuByFontSize_data() {
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QPoint>("offset");
    // The offset is added to the button's top left corner: for a button at (40, 8), 11 points put
    // the menu's first entry at (23, 9) and 13 points at (21, 8).
    QTest::newRow("11 points") << 11 << QPoint(-17, 1);
    QTest::newRow("13 points") << 13 << QPoint(-19, 0);
    QTest::newRow("other") << 12 << QPoint(-17, 2);
  }
  void aLeftClickPlacesTheMenuByFontSize() {
    QFETCH(int, pointSize);
    QFETCH(QPoint, offset);
    QWidget window;
    window.setGeometry(150, 150, 460, 60);
    auto* control = new GenericPathControl(&window);
    control->setGeometry(10, 10, 440, 40);
    QFont font = control->font();
    font.setPointSize(pointSize);
    // Set before the path, so that the buttons are created and laid out with the font whose offset
    // is being tested.
    control->setFont(font);
    control->setGenericPath("/srv/projects/atlas");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolButton* atlas = control->componentButtons().last();
    QCOMPARE(control->revealMenuOrigin(atlas->geometry()), atlas->geometry().topLeft() + offset);

    // The right click comes first, while no menu is open, so that a menu left over from the left
    // press cannot be mistaken for its result.
    QTest::mouseClick(atlas, Qt::RightButton);
    QVERIFY(!OpenMenu());
    // A press without a release is enough, which shows that the menu opens on the press.
    QTest::mousePress(atlas, Qt::LeftButton);
    QMenu* menu = OpenMenu();
    QVERIFY(menu);
    QStringList titles;
    for (QAction* a : menu->actions()) titles << a->text();
    // The clicked component comes first and its parents follow, up to the root.
    QCOMPARE(titles, (QStringList{"atlas", "projects", "srv"}));
    // A server's folders are only listed: nothing here can show them.
    for (QAction* a : menu->actions()) QVERIFY(!a->isEnabled());
    // Measures the first entry and not the menu's frame, so the margins that a style puts around
    // the entries do not affect the result.
    const QPoint first = menu->geometry().topLeft() + menu->actionGeometry(menu->actions().first()).topLeft();
    QCOMPARE(first, control->mapToGlobal(atlas->geometry().topLeft() + offset));
    menu->close();
  }

  void aLocalItemIsShownInTheFileManager() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) QSKIP("no session bus");
    FakeFileManager manager;
    // The object is registered before the service name, so a caller that finds the name also finds
    // the object behind it.
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportScriptableSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
    const QString folder = qtestsupport::TestRoot() + "/shown/inner";
    // The folder is really created, as the control is given a local URL here and its entries are
    // expected to be enabled.
    QVERIFY(QDir().mkpath(folder));
    QWidget window;
    window.setGeometry(100, 100, 600, 60);
    auto* control = new GenericPathControl(&window);
    control->setGeometry(0, 10, 600, 40);
    control->setURL(QUrl::fromLocalFile(folder));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mousePress(control->componentButtons().last(), Qt::LeftButton);
    QMenu* menu = OpenMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().first()->text(), QString("inner"));
    QCOMPARE(menu->actions()[1]->text(), QString("shown"));
    QVERIFY(menu->actions()[1]->isEnabled());
    // Picks the parent "shown" and not the clicked "inner", which proves that each entry reveals
    // its own folder.
    menu->actions()[1]->trigger();
    menu->close();
    // The request arrives over the bus through the event loop, so the comparison is retried until
    // it does. The URI names the chosen folder itself, not its contents.
    QTRY_COMPARE(manager.shown, QStringList{"file://" + qtestsupport::TestRoot() + "/shown"});
    // Gives the name back, so that nothing later in this process still answers as the file
    // manager.
    bus.unregisterService("org.freedesktop.FileManager1");
  }
};

QUORVAL_QTEST_MAIN(GenericPathControlTest)
#include "GenericPathControl_test.moc"
