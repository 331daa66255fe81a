// ManagedWindow: closing one window with Alt held closes its whole layout group (windows
// that refuse to close stay); without Alt only that window closes. PseudoKeyWindow's forced
// key look.
#include <QCloseEvent>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/ManagedWindow.h"

namespace {
class RefusingWindow : public ManagedWindow {
protected:
  void closeEvent(QCloseEvent* event) override {
    if (windowLayout() && windowLayout()->closingAll()) event->ignore();
    else ManagedWindow::closeEvent(event);
  }
};

// The group as the preview keeps it: closes its windows last first, skipping refusals.
class Group : public WindowLayout {
public:
  QList<ManagedWindow*> windows;
  void performCloseAll() override {
    mClosingAll = true;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->close();
    mClosingAll = false;
  }
  bool closingAll() const override { return mClosingAll; }

private:
  bool mClosingAll = false;
};
}  // namespace

class ManagedWindowTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void altCloseClosesTheGroup() {
    Group group;
    ManagedWindow a, b;
    RefusingWindow c;
    for (ManagedWindow* w : {&a, &b, static_cast<ManagedWindow*>(&c)}) {
      group.windows << w;
      w->setWindowLayout(&group);
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    a.close();  // no Alt: only this one
    QVERIFY(!a.isVisible() && b.isVisible() && c.isVisible());
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QTest::keyPress(&a, Qt::Key_Alt, Qt::AltModifier);
    a.close();
    QTest::keyRelease(&a, Qt::Key_Alt, Qt::NoModifier);
    QTRY_VERIFY(!a.isVisible());
    QVERIFY(!b.isVisible());
    QVERIFY(c.isVisible());  // refused
  }

  void forcedKeyLook() {
    PseudoKeyWindow window;
    QVERIFY(!window.isKeyWindow());
    window.force(true, true);
    QVERIFY(window.isKeyWindow());
    window.force(false, true);
    QVERIFY(!window.isKeyWindow());
  }
};

QUORVAL_QTEST_MAIN(ManagedWindowTest)
#include "ManagedWindow_test.moc"
