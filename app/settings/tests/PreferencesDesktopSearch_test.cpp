// The Desktop Search pane: the desktop indexers' states read from their tools' status
// outputs (as recorded from the tools), a tool that is missing, and switching Baloo off and
// on through its own tool (a stand-in on PATH that keeps its state and its calls) after the
// question, with the table read again afterwards.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <QTest>

#include "PreferencesTestSupport.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "settings/DesktopIndexers.h"
#include "settings/PreferencePaneSpotlight.h"

using DesktopIndexers::Family;
using DesktopIndexers::State;
// Lets addColumn and QFETCH carry these enums through QVariant. The declaration has to stand at
// global scope, ahead of the first use of the type in a test table.
Q_DECLARE_METATYPE(Family)
Q_DECLARE_METATYPE(State)

class PreferencesDesktopSearchTest : public QObject {
  Q_OBJECT
private slots:
  // Qt Test pairs this slot with parseStatus by the _data suffix and runs parseStatus once per
  // row, so the two names must change together.
  void parseStatus_data();
  void parseStatus();
  void thePaneSwitchesBaloo();
};

void PreferencesDesktopSearchTest::parseStatus_data() {
  QTest::addColumn<Family>("family");
  QTest::addColumn<QString>("output");
  QTest::addColumn<State>("state");
  QTest::newRow("baloo running") << Family::Baloo
                                 << "Baloo File Indexer is running\nIndexer state: Idle\nTotal files indexed: 12,345\n"
                                    "Files waiting for content indexing: 0\nCurrent size of index is 120.5 MiB\n"
                                 << State::Enabled;
  QTest::newRow("baloo disabled") << Family::Baloo
                                  << "Baloo is currently disabled. To enable, please run balooctl enable\n"
                                  << State::Disabled;
  // "not running" contains "running", so a match on that word alone would turn this row into
  // Enabled.
  QTest::newRow("baloo stopped") << Family::Baloo << "Baloo File Indexer is not running\n" << State::Disabled;
  // The state line stands alone here, without the "is running" line, so it has to be enough by
  // itself and in capitals.
  QTest::newRow("baloo, state in other case") << Family::Baloo << "INDEXER STATE: Indexing file content\n"
                                              << State::Enabled;
  QTest::newRow("tracker idle") << Family::Tracker
                                << "Currently indexed: 2345 files, 345 folders\nRemaining space on database "
                                   "partition: 45.6 GB (52.31%)\nAll data miners are idle, indexing complete\n"
                                << State::Enabled;
  QTest::newRow("tracker miner stopped") << Family::Tracker << "Miner FS is not running\n" << State::Disabled;
  // Text that tells nothing of the indexer must give Unknown rather than Disabled; the empty
  // output below follows the same rule.
  QTest::newRow("usage text") << Family::Tracker << "Usage: tracker3 <command>\n" << State::Unknown;
  QTest::newRow("nothing") << Family::Baloo << "" << State::Unknown;
}

void PreferencesDesktopSearchTest::parseStatus() {
  QFETCH(Family, family);
  QFETCH(QString, output);
  QFETCH(State, state);
  QCOMPARE(DesktopIndexers::parseStatus(family, output), state);
}

void PreferencesDesktopSearchTest::thePaneSwitchesBaloo() {
  const QString bin = qtestsupport::TestRoot() + "/bin";
  QVERIFY(QDir().mkpath(bin));
  // The state is the mere existence of baloo-state: present means disabled, absent means enabled.
  // The calls file gets one line per run of the tool.
  const QString stateFile = bin + "/baloo-state", calls = bin + "/calls";
  QFile(stateFile).remove();
  {
    QFile tool(bin + "/balooctl");
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write(QString("#!/bin/sh\necho \"$@\" >> '%1'\ncase \"$1\" in\n"
                       "  status) if [ -e '%2' ]; then echo 'Baloo is currently disabled. To enable, please run "
                       "balooctl enable'; else printf 'Baloo File Indexer is running\\nIndexer state: Idle\\n'; fi;;\n"
                       "  disable) /usr/bin/touch '%2';;\n  enable) /bin/rm -f '%2';;\n  *) exit 1;;\nesac\n")
                   .arg(calls, stateFile)
                   .toUtf8());
    // Closing flushes the script to disk before the pane runs it.
    tool.close();
    // A file created by QFile has no execute bit, and without it the tool could not be run from
    // PATH.
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8());  // only the stand-in: no GNOME tool either
  PreferencePaneSpotlight pane(nullptr);
  pane.load();
  QTreeWidget* table = pane.table();
  QCOMPARE(table->topLevelItemCount(), 2);
  QCOMPARE(table->topLevelItem(0)->text(1), QString("Not installed"));
  QCOMPARE(table->topLevelItem(1)->text(0), QString("KDE desktop search (Baloo)"));
  // Compared without waiting, so the status must have been read by the time load() returns.
  QCOMPARE(table->topLevelItem(1)->text(1), QString("Enabled"));
  QVERIFY(!pane.enableButton()->isEnabled() && !pane.disableButton()->isEnabled());  // no selection
  table->setCurrentItem(table->topLevelItem(0));
  QVERIFY(!pane.enableButton()->isEnabled() && !pane.disableButton()->isEnabled());  // not switchable
  table->setCurrentItem(table->topLevelItem(1));
  QVERIFY(pane.disableButton()->isEnabled());
  QVERIFY(!pane.enableButton()->isEnabled());
  {
    // The inner scope ends this recorder, and its Cancel answer, before the next one is made.
    preftest::AlertRecorder alerts;
    alerts.answer = Alert::SecondButton;  // Cancel: nothing runs
    pane.disableButton()->click();
    QCOMPARE(alerts.messages, QStringList{"Do you really want to disable the desktop search index? / If you want to "
                                          "re-enable it later, the desktop search will reindex all your files."});
  }
  // A fresh recorder has its default answer, which lets the disabling go ahead.
  preftest::AlertRecorder alerts;
  pane.disableButton()->click();
  // Again no wait: the click returns only after the tool has run and the table has been refreshed
  // from a new status.
  QCOMPARE(table->topLevelItem(1)->text(1), QString("Disabled"));
  QVERIFY(pane.enableButton()->isEnabled() && !pane.disableButton()->isEnabled());
  pane.enableButton()->click();
  QCOMPARE(table->topLevelItem(1)->text(1), QString("Enabled"));
  qputenv("PATH", path);
  QFile log(calls);
  QVERIFY(log.open(QIODevice::ReadOnly));
  // One status comes from loading, then each switch is followed by its own status. The cancelled
  // click shows as the absence of a second "disable". SkipEmptyParts drops the empty piece after
  // the last newline.
  QCOMPARE(QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts),
           (QStringList{"status", "disable", "status", "enable", "status"}));
}

QUORVAL_QTEST_MAIN(PreferencesDesktopSearchTest)
#include "PreferencesDesktopSearch_test.moc"
