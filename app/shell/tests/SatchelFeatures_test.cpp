// The companion application's window: its pages filled from the resources, the page asked
// for selected (the first when no tab has that number), "Not Now" opening nothing and giving
// the key back to the window that had it, "Open Store Page" handing the store page to the
// browser, and a tab without a text view left as it is.
#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "qtestsupport/QtTestEnvironment.h"
#include "shell/SatchelFeatures.h"

namespace {
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> opened;
  UrlRecorder() { QDesktopServices::setUrlHandler("https", this, "open"); }
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("https"); }
public slots:
  void open(const QUrl& url) { opened << url; }
};

// Once the companion's window shows: notes its state, then presses the button titled `press`.
struct Answer {
  int page = -1;
  QStringList texts;
  void pressWhenShown(const QString& press) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [this, timer, press] {
      SatchelFeatures* window = SatchelFeatures::current();
      if (!window || !window->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      page = window->tabView()->currentIndex();
      texts.clear();
      for (int i = 0; i < window->tabView()->count(); ++i)
        texts << window->tabView()->widget(i)->findChild<QTextBrowser*>()->toPlainText();
      for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == press) button->click();
      }
    });
    timer->start();
  }
};
}  // namespace

class SatchelFeaturesTest : public QObject {
  Q_OBJECT
private slots:
  void pagesAndButtons();
  void aTabWithoutTextIsLeftAlone();
};

void SatchelFeaturesTest::pagesAndButtons() {
  UrlRecorder urls;
  QWidget before;
  before.show();
  before.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&before));
  Answer answer;
  answer.pressWhenShown("Not Now");
  SatchelFeatures::run(1);
  QCOMPARE(answer.page, 1);
  QCOMPARE(answer.texts.size(), 3);
  QVERIFY(answer.texts[0].startsWith("Your index in your pocket"));
  QVERIFY(answer.texts[1].contains("Archive and Upload"));
  QVERIFY(urls.opened.isEmpty());
  QVERIFY(!SatchelFeatures::current());
  QTRY_COMPARE(QApplication::activeWindow(), &before);

  answer.pressWhenShown("Open Store Page");
  SatchelFeatures::run(7);  // no such page: the first one shows
  QCOMPARE(answer.page, 0);
  QCOMPARE(urls.opened, QList<QUrl>{QUrl(SatchelFeatures::kStorePage)});
}

void SatchelFeaturesTest::aTabWithoutTextIsLeftAlone() {
  QTabWidget tabs;
  auto* bare = new QWidget;
  tabs.addTab(bare, "bare");
  auto* page = new QWidget;
  auto* text = new QTextBrowser(page);
  tabs.addTab(page, "second");
  SatchelFeatures::loadPages("SatchelFeatures-", &tabs);
  QVERIFY(text->toPlainText().startsWith("Kept up to date"));
  // No resource of that prefix: the page stays empty.
  text->clear();
  SatchelFeatures::loadPages("Missing-", &tabs);
  QVERIFY(text->toPlainText().isEmpty());
}

QUORVAL_QTEST_MAIN(SatchelFeaturesTest)
#include "SatchelFeatures_test.moc"
