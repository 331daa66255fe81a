// Samba's user shares as `net usershare info` lists them, and the share that a folder's
// file-sharing set-up takes: the nearest one holding it, none for a folder no share holds.
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "settings/UserShares.h"

class UserSharesTest : public QObject {
  Q_OBJECT
private slots:
  void parse();
  void suggest_data();
  void suggest();
};

namespace {
const char* kOutput =
    "[music]\npath=/srv/music\ncomment=Songs\nusershare_acl=Everyone:R,\nguest_ok=n\n\n"
    "[home]\npath=/home/ann\ncomment=\nusershare_acl=Everyone:F,\nguest_ok=y\n\n"
    "[projects]\npath=/home/ann/Projects/\ncomment=\n\n"
    "[broken]\ncomment=no path\n";
}

void UserSharesTest::parse() {
  const QList<UserShares::Share> shares = UserShares::parse(kOutput);
  QCOMPARE(shares.size(), 3);  // a section without a path is no share
  QCOMPARE(shares[0].name, QString("music"));
  QCOMPARE(shares[0].path, QString("/srv/music"));
  QCOMPARE(shares[2].path, QString("/home/ann/Projects/"));
  QVERIFY(UserShares::parse("").isEmpty());
}

void UserSharesTest::suggest_data() {
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QString>("share");
  QTest::newRow("the share itself") << "/srv/music" << "music";
  QTest::newRow("inside a share") << "/home/ann/Documents" << "home";
  QTest::newRow("the nearest share") << "/home/ann/Projects/site" << "projects";
  QTest::newRow("a share's own folder, written without its slash") << "/home/ann/Projects" << "projects";
  QTest::newRow("a name that only begins like a share") << "/home/annex" << "";
  QTest::newRow("outside every share") << "/var/data" << "";
}

void UserSharesTest::suggest() {
  QFETCH(QString, folder);
  QFETCH(QString, share);
  const auto suggestion = UserShares::suggest(UserShares::parse(kOutput), folder, "box");
  QCOMPARE(suggestion.has_value(), !share.isEmpty());
  if (!suggestion) return;
  QCOMPARE(suggestion->volume, share);
  QCOMPARE(suggestion->url, "smb://box/" + share);
}

QUORVAL_QTEST_MAIN(UserSharesTest)
#include "UserShares_test.moc"
