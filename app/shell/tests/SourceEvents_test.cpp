// Source events from the real engine: a server that cannot be reached is reported once with
// its reason, and the connect dialog's address reaches the engine.
#include <QPushButton>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"
#include "shell/ServerDialogs.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

class SourceEventsTest : public QObject {
  Q_OBJECT
private slots:
  void anUnreachableServerIsReportedWithItsReason();
};

void SourceEventsTest::anUnreachableServerIsReportedWithItsReason() {
  // A loopback port that nobody listens on.
  const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 address = {};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  QVERIFY(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
  socklen_t length = sizeof address;
  QVERIFY(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0);
  const quint16 port = ntohs(address.sin6_port);
  ::close(probe);

  QStringList messages, details;
  Alert::setRunHookForTesting([&](Alert& alert) {
    messages << alert.messageText();
    details << alert.informativeText();
    return int(Alert::FirstButton);
  });
  UserDefaults::standardUserDefaults().setBool("LaunchLocalIndexer", false);
  SearchCenterController controller;
  controller.applicationWillFinishLaunching();
  controller.serverDialogs().connectOK(QString("[::1]:%1").arg(port));
  QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 30000);
  QCOMPARE(messages.front(), QString("Can’t connect to the server “::1”"));
  QCOMPARE(details.front(), QString("The connection can’t be established"));
  int32_t sources = 0;
  QVGetSyntheticSourceInfo(sSearchCenterRef, &sources, nullptr, nullptr, nullptr, nullptr);
  QCOMPARE(sources, 1);
  // Not a stream of alerts: the failed connection is told once, and no second alert comes
  // within the 1.5 s waited here (nothing to wait for but time).
  QTest::qWait(1500);
  QCOMPARE(messages.size(), 1);
  Alert::setRunHookForTesting(nullptr);
}

QUORVAL_QTEST_MAIN(SourceEventsTest)
#include "SourceEvents_test.moc"
