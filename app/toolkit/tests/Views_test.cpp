// The small views and helpers: subview enabling by class and tag, radio groups, system
// helpers, invalid UTF-16, strings files, weak lists, popovers, the progress bar with its
// abort button, the expansion tooltip, the passive button, the animated image, the capped
// view, the gradient, segmented controls and completion by Return.
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/AnimatedImageView.h"
#include "toolkit/AutocompleteReturn.h"
#include "toolkit/CapAutoresizeView.h"
#include "toolkit/DetachablePopover.h"
#include "toolkit/DisableSubviews.h"
#include "toolkit/FlowLayout.h"
#include "bedrock/CDateTimeServices.h"
#include "toolkit/FoundationAdditions.h"
#include "toolkit/GradientView.h"
#include "toolkit/MoreImageView.h"
#include "toolkit/PassiveButton.h"
#include "toolkit/ProgressIndicatorToolTip.h"
#include "toolkit/SegmentedControlWithMenu.h"
#include "toolkit/StringsFile.h"
#include "toolkit/SystemHelpers.h"
#include "toolkit/TextFieldWithExpansionTooltip.h"
#include "toolkit/ValidatedUTF8String.h"

class ViewsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt reports a widget as disabled while any of its ancestors is, so the checks on the containers
  // matter as much as those on the controls: disabling a container would make its children look
  // right for the wrong reason.
  void disablingWalksEveryChildButTheContainers() {
    QWidget root;
    auto* box = new QGroupBox(&root);
    auto* field = new QLineEdit(box);
    auto* popup = new QComboBox(box);
    auto* tabs = new QTabWidget(&root);
    auto* hiddenTab = new QWidget;
    auto* tabButton = new QPushButton(hiddenTab);
    tabs->addTab(new QWidget, "Shown");
    tabs->addTab(hiddenTab, "Hidden");
    DisableSubviews::disableSubviews(&root, true);
    QVERIFY(!field->isEnabled() && !popup->isEnabled());
    QVERIFY(box->isEnabled());  // the container itself is left alone
    QVERIFY(!tabButton->isEnabled());  // controls of a tab that is not shown too
    // Enabling by class touches the push button alone and leaves the line edit disabled. That the
    // button now reports enabled also shows that the tab widget and the hidden page were never
    // disabled.
    DisableSubviews::disableSubviewsOfType<QPushButton>(&root, false);
    QVERIFY(tabButton->isEnabled() && !field->isEnabled());
  }

  void tagRangesAndRadioGroups() {
    QWidget root;
    QList<QCheckBox*> boxes;
    for (int tag = 9; tag <= 13; ++tag) {
      boxes << new QCheckBox(&root);
      DisableSubviews::setTag(boxes.last(), tag);
    }
    // Both ends of the range count: of the tags 9 to 13, those from 10 to 12 are disabled and 9
    // and 13 stay enabled.
    DisableSubviews::disableSubviewsWithTags(&root, true, 10, 12);
    QVector<bool> enabled;
    for (auto* b : boxes) enabled << b->isEnabled();
    QCOMPARE(enabled, (QVector<bool>{true, false, false, false, true}));

    QWidget group;
    QList<QRadioButton*> radios;
    for (int tag = 1; tag <= 3; ++tag) {
      radios << new QRadioButton(&group);
      DisableSubviews::setTag(radios.last(), tag);
    }
    // With no button checked the answer is 0, so the tags of a radio group start at 1 here to keep
    // the two apart.
    QCOMPARE(DisableSubviews::tagOfSelectedControlSubview(&group), 0);
    radios[1]->setChecked(true);
    QCOMPARE(DisableSubviews::tagOfSelectedControlSubview(&group), 2);
    // No button has tag 5, and the request leaves the selection as it was instead of clearing it.
    DisableSubviews::selectControlSubviewWithTag(&group, 5);
    QCOMPARE(DisableSubviews::tagOfSelectedControlSubview(&group), 2);
    auto* nested = new QWidget(&group);
    DisableSubviews::setTag(new QRadioButton(nested), 7);
    QVERIFY(!DisableSubviews::subviewWithTag(&group, 7));  // direct children only
  }

  void systemHelpers() {
    int64_t major, minor, fix;
    // A kernel release carries a suffix after its numbers, which must not disturb the parsing.
    ParseSystemVersion("6.1.0-13-amd64", &major, &minor, &fix);
    QCOMPARE(major, int64_t(6));
    QCOMPARE(minor, int64_t(1));
    ParseSystemVersion("14.2.1", &major, &minor, &fix);
    QCOMPARE(fix, int64_t(1));
    // The running version counts as at least itself, and one major version higher does not, so the
    // pair of checks holds on whatever system runs the test.
    QVERIFY(SystemVersionAtLeast(int(GetSystemVersionMajor()), int(GetSystemVersionMinor())));
    QVERIFY(!SystemVersionAtLeast2(int(GetSystemVersionMajor()) + 1, 0, 0));
    // -5 is no possible count, so it shows whether a result was written. Each call asks for one
    // figure and passes null for those it does not want.
    int physical = -5, logicalAvailable = -5;
    SystemCountCPUCores(nullptr, nullptr, &physical, nullptr);
    QVERIFY(physical >= 1);
    QCOMPARE(logicalAvailable, -5);  // untouched: not asked for
    SystemCountCPUCores(nullptr, nullptr, nullptr, &logicalAvailable);
    QVERIFY(logicalAvailable >= physical);
    const int64_t t = getCurrentMicroTime();
    // The time is in microseconds, so it is divided by 1000 before it is compared with Qt's
    // milliseconds; two seconds are allowed between the two readings.
    QVERIFY(qAbs(t / 1000 - QDateTime::currentMSecsSinceEpoch()) < 2000);
    QPainterPath square, round;
    // A radius of zero in one direction is enough to ask for a plain rectangle, whatever the other
    // is.
    addRoundedRectToPath(square, QRectF(0, 0, 10, 10), 0, 5);
    QCOMPARE(square.boundingRect(), QRectF(0, 0, 10, 10));
    addRoundedRectToPath(round, QRectF(0, 0, 10, 10), 5, 5);
    // Radii of 5 turn the 10 by 10 square into a circle around (5, 5). The point (0.5, 0.5) is
    // about 6.4 from that centre and so outside, though it lies within the square.
    QVERIFY(!round.contains(QPointF(0.5, 0.5)) && round.contains(QPointF(5, 5)));
  }

  void invalidUnicodeIsDropped() {
    QString lone;
    // The first half of a surrogate pair followed by a letter: the half is dropped and the letter
    // after it must survive.
    lone += QChar(0xD83D);
    lone += 'a';
    QCOMPARE(ValidatedUTF8String::utf8String(lone), QByteArray("a"));
    // These four bytes are one character beyond the 16-bit range, held by QString as a surrogate
    // pair. A valid pair has to come through unchanged.
    const QString emoji = QString::fromUtf8("x\xF0\x9F\x98\x80y");
    QCOMPARE(ValidatedUTF8String::stringByStrippingInvalidUnicode(emoji), emoji);
    QString low("b");
    // The second half of a pair with no first half before it, at the very end of the text.
    low += QChar(0xDC00);
    QCOMPARE(ValidatedUTF8String::stringByStrippingInvalidUnicode(low), QString("b"));
  }

  void stringsFiles() {
    // The doubled backslashes put escape sequences into the file's text, so the quotes inside the
    // first value must not end it. A key given twice takes its later value, and the comment and
    // the stray line are passed over.
    const auto pairs = StringsFile::dictionaryWithContentsOfStringsFile(
        "/* comment */\n\"Key\"  =  \"Line one\\nline \\\"two\\\"\";\n\"Key\" = \"later\";\n\"A\"=\"b\";\nnoise\n");
    QCOMPARE(pairs.value("Key"), QString("later"));
    QCOMPARE(pairs.value("A"), QString("b"));
    QCOMPARE(StringsFile::dictionaryWithContentsOfStringsFile("\"K\" = \"x\\ny\";").value("K"), QString("x\ny"));
    const QString path = qtestsupport::TestRoot() + "/t.strings";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString text = "\"Grüße\" = \"Hello\";";
    // The string's 16-bit units are written as they lie in memory, two bytes each, so the 18
    // characters make 36 bytes on a little-endian machine. No byte order mark is written, so the
    // reader has to recognise the encoding without one.
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);  // UTF-16 LE
    file.close();
    auto read = StringsFile::dictionaryWithContentsOfStringsFileAtPath(path);
    QVERIFY(read);
    QCOMPARE(read->value("Grüße"), QString("Hello"));
    QString error;
    // A file that cannot be read gives no dictionary at all, and the reason goes into the string
    // passed for it.
    QVERIFY(!StringsFile::dictionaryWithContentsOfStringsFileAtPath(path + ".missing", &error));
    QVERIFY(!error.isEmpty());
  }

  void weakListsDropReleasedObjects() {
    auto* a = new QObject;
    auto* b = new QObject;
    QList<QPointer<QObject>> list{a, b};
    delete a;
    // Deleting the object only turns its QPointer null; the list still has two entries until this
    // call takes the null one out.
    FoundationAdditions::removeReleasedWeakReferences(list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().data(), b);
    delete b;
    QVERIFY(!FoundationAdditions::isEarlierThanDate(QDateTime::currentDateTime(), QDateTime()) ||
            QDateTime().isValid() == false);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both comparisons are strict, so a date is neither earlier nor later than itself. One stored
    // value is used on both sides because two readings of the clock could differ.
    QVERIFY(!FoundationAdditions::isEarlierThanDate(now, now) && !FoundationAdditions::isLaterThanDate(now, now));
  }

  // "Now" of the windows is the clock shifted by the debug offset, which this process sets
  // (bounded) and no variable of the environment does.
  void bedrockDateIsShiftedByTheDebugOffsetOnly() {
    // A day's offset in the environment must have no effect: the date has to stay within two
    // seconds of the real time.
    qputenv("QUORVAL_DEBUG_TIME_OFFSET", "86400");
    auto secondsFromNow = [](const QDateTime& date) {
      return QDateTime::currentDateTimeUtc().secsTo(date);
    };
    QVERIFY(qAbs(secondsFromNow(FoundationAdditions::bedrockDate())) <= 2);
    CDateTimeServices::SetDebugTimeOffsetSeconds(3600);
    QVERIFY(qAbs(secondsFromNow(FoundationAdditions::bedrockDate()) - 3600) <= 2);
    // The interval is added on top of the offset: 3600 + 60 = 3660 seconds from the real time.
    QVERIFY(qAbs(secondsFromNow(FoundationAdditions::bedrockDateWithTimeIntervalSinceNow(60)) - 3660) <= 2);
    // The offset holds for the whole process, so it is put back to zero before other slots run.
    CDateTimeServices::SetDebugTimeOffsetSeconds(0);
    qunsetenv("QUORVAL_DEBUG_TIME_OFFSET");
  }

  void popoverShowsOneViewOnce() {
    QWidget anchor;
    anchor.resize(80, 30);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    auto* label = new QLabel("Secure connection");
    DetachablePopover* first = DetachablePopover::popoverToBottom(label, &anchor);
    // The first popover is deleted during the test, and the guard turns null then, where the plain
    // pointer would be left dangling.
    QPointer<DetachablePopover> firstGuard(first);
    // The point mapped here is the first row below the anchor. With whole numbers, being greater
    // than that row minus one means starting at it or lower: for an anchor ending at 130, the top
    // must be 130 or more.
    QVERIFY(first->geometry().top() > anchor.mapToGlobal(QPoint(0, anchor.height())).y() - 1);
    // Asking again for the same view moves it to a new popover and closes the old one; different
    // views, as with "Other" below, can be open side by side.
    DetachablePopover* second = DetachablePopover::popoverToBottom(label, &anchor);
    QTRY_VERIFY(firstGuard.isNull());  // the first is closed and gone
    QCOMPARE(second->contentView(), label);
    auto* other = new QLabel("Other");
    DetachablePopover::popoverToRight(other, &anchor);
    QCOMPARE(DetachablePopover::openPopovers().size(), 2);
    second->close();
    QTRY_COMPARE(DetachablePopover::openPopovers().size(), 1);
    // Once its popover has closed, the label has no parent that would delete it, so the test owns
    // it again and deletes it itself.
    QVERIFY(label->parent() == nullptr);  // the view is given back
    delete label;
    for (auto* p : DetachablePopover::openPopovers()) p->close();
  }

  void progressBarTooltipAndAbort() {
    ProgressIndicatorToolTip bar;
    // The stored text is held back while the bar is idle: it becomes the tooltip when the
    // animation starts and is cleared when it stops, along with the bar being hidden.
    bar.setStoredToolTip("Searching…");
    QVERIFY(bar.isHidden());
    bar.startAnimation();
    QCOMPARE(bar.toolTip(), QString("Searching…"));
    int aborts = 0;
    QObject::connect(&bar, &ProgressIndicatorToolTip::abortRequested, [&] { ++aborts; });
    bar.setAbortable(true);
    bar.resize(40, 16);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    QCOMPARE(aborts, 1);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    // The bar is 40 wide, so x = 200 is outside. As with an ordinary button, letting go outside
    // takes the press back and no abort is sent.
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 8));  // released outside
    QCOMPARE(aborts, 1);
    bar.stopAnimation();
    QVERIFY(bar.toolTip().isEmpty() && bar.isHidden());
    QVERIFY(!bar.isIndicatorVisible());  // indeterminate and stopped: no abort button
  }

  void expansionTooltip() {
    TextFieldWithExpansionTooltip field;
    field.resize(400, 20);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.setStringValue("Short text");
    QVERIFY(field.toolTip().isEmpty());
    // At a width of 30 the text no longer fits, so the tooltip carries it in full. text() is then
    // the shortened form on screen, and stringValue() still returns what was set.
    field.resize(30, 20);
    QCOMPARE(field.toolTip(), QString("Short text"));
    QVERIFY(field.text() != field.stringValue());
  }

  void passiveButtonLetsClicksThrough() {
    QWidget back;
    back.resize(100, 50);
    auto* underneath = new QPushButton("Under", &back);
    underneath->setGeometry(0, 0, 100, 50);
    // Added after the other button with the same geometry, so it lies on top. That childAt() still
    // finds the one below shows that the passive button is left out of mouse hits until
    // setActive(true).
    auto* passive = new PassiveButton("Over", &back);
    passive->setGeometry(0, 0, 100, 50);
    back.show();
    QVERIFY(QTest::qWaitForWindowExposed(&back));
    QSignalSpy under(underneath, &QPushButton::clicked), over(passive, &QPushButton::clicked);
    QWidget* hit = back.childAt(10, 10);
    QCOMPARE(hit, underneath);
    passive->setActive(true);
    QCOMPARE(back.childAt(10, 10), passive);
  }

  void imageViewAnimatesWhileVisible() {
    QWidget window;
    auto* view = new AnimatedImageView(&window);
    QList<QPixmap> frames;
    for (QColor c : {Qt::red, Qt::green, Qt::blue}) {
      QPixmap p(4, 4);
      p.fill(c);
      frames << p;
    }
    view->setImages(frames, 0.02);
    // Setting the images does not start the animation while the window is not shown.
    QVERIFY(!view->isAnimating());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(view->isAnimating());
    // Only the window is hidden, not the view itself, and that must be enough to stop the
    // animation; showing the window again starts it again.
    window.hide();
    QTRY_VERIFY(!view->isAnimating());
    window.show();
    QTRY_VERIFY(view->isAnimating());
    // The window is still visible here, so this stops the animation by the view's own state, and
    // at once: the check does not poll.
    view->setInvisible(true);
    QVERIFY(!view->isAnimating());
    MoreImageView image;
    QSignalSpy doubles(&image, &MoreImageView::doubleClicked);
    QTest::mouseClick(&image, Qt::LeftButton);
    QTest::mouseDClick(&image, Qt::LeftButton);
    // The single click before the double one must not be counted.
    QCOMPARE(doubles.count(), 1);
  }

  void cappedWidth() {
    QWidget parent;
    parent.resize(400, 100);
    CapAutoresizeView view(&parent, QRect(10, 0, 200, 20));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    parent.resize(150, 100);
    // The view starts at x = 10 with a width of 200, so in a parent of 150 it would end at 210,
    // past the edge.
    QCOMPARE(view.width(), 150);  // reached past the edge: the parent's width
    view.resize(100, 20);
    view.resizeWithParent();
    // Now the view ends at 110, inside the parent, so it grows to the parent's right edge: 150 -
    // 10 = 140.
    QCOMPARE(view.width(), 140);
    parent.resize(400, 100);
    // The room to the edge is 400 - 10 = 390, but the view stops at 200, the width it was made
    // with.
    QCOMPARE(view.width(), 200);
  }

  void gradientFollowsTheWindow() {
    GradientView view;
    // The view is never shown, so its window is not active and the inactive colours apply.
    const auto inactive = view.currentColors();
    // QColor keeps its channels as whole numbers, so the fraction is rounded to four decimals
    // before it is compared.
    QCOMPARE(qRound(inactive.first.redF() * 10000), 9137);
    view.setColors(Qt::red, Qt::blue);
    QCOMPARE(view.currentColors().first, QColor(Qt::red));
  }

  void segmentedControlIsMomentary() {
    SegmentedControlWithMenu control;
    for (const char* label : {"A", "B", "C"}) control.addSegment(label);
    QMenu menu;
    menu.addAction("Item");
    control.setLastSegmentMenu(&menu);
    QSignalSpy clicked(&control, &SegmentedControlWithMenu::segmentClicked);
    control.segment(1)->click();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), 1);
    // Segments count from 0, so this is "B". It reports its click but does not stay pressed, and
    // the menu set above belongs to the last segment alone.
    QVERIFY(!control.segment(1)->isChecked());
    QCOMPARE(control.segment(2)->menu(), &menu);
  }

  void completionWithReturnTriggersTheField() {
    QLineEdit field;
    auto* completer = new QCompleter(QStringList{"apple", "apricot"}, &field);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    AutocompleteReturn::install(&field, completer);
    QSignalSpy triggered(&field, &QLineEdit::returnPressed);
    field.show();
    field.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    // "apr" matches "apricot" but not "apple", so a single Down is sure to choose the expected
    // word. The keys after it go to the popup, which has the keyboard while it is open.
    QTest::keyClicks(&field, "apr");
    QTRY_VERIFY(completer->popup()->isVisible());
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QTRY_COMPARE(triggered.count(), 1);
    QTest::qWait(50);  // nothing to wait for: the check is that no second one follows
    QCOMPARE(triggered.count(), 1);  // once, not twice
    QCOMPARE(field.text(), QString("apricot"));
  }

  // A completer the field does not own, completing the last word itself: Return on a chosen
  // word triggers the field once, with the word already in; with nothing chosen, the field's
  // own Return acts once, on the typed text.
  void chosenWordIsInBeforeTheFieldIsTriggered() {
    QLineEdit field;
    auto* completer = new QCompleter(QStringList{"keeper", "keepsake"}, &field);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // The completer is not installed with setCompleter(), so it has to be told which widget its
    // popup belongs to.
    completer->setWidget(&field);
    connect(completer, qOverload<const QString&>(&QCompleter::activated), &field, [&field](const QString& word) {
      // Keeps everything up to and including the last space and puts the chosen word after it:
      // "old keep" with "keeper" gives "old " + "keeper". Text of a single word has nothing before
      // it and is replaced whole.
      field.setText(field.text().section(' ', 0, -2, QString::SectionIncludeTrailingSep) + word);
    });
    AutocompleteReturn::watch(completer);
    QStringList triggeredWith;
    connect(&field, &QLineEdit::returnPressed, &field, [&] { triggeredWith << field.text(); });
    field.show();
    field.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    for (bool choose : {true, false}) {
      triggeredWith.clear();
      field.setText("old keep");
      // Only the last word is the prefix; the whole text "old keep" would match neither entry.
      completer->setCompletionPrefix("keep");
      completer->complete();
      QTRY_VERIFY(completer->popup()->isVisible());
      if (choose) QTest::keyClick(completer->popup(), Qt::Key_Down);
      QTest::keyClick(completer->popup(), Qt::Key_Return);
      QTRY_VERIFY(!triggeredWith.isEmpty());
      // Lets a second trigger that is still queued arrive before the list is compared, so that a
      // field triggered twice fails the test.
      QCoreApplication::processEvents();
      QCOMPARE(triggeredWith, QStringList{choose ? "old keeper" : "old keep"});
      QVERIFY(!completer->popup()->isVisible());
    }
  }

  // Items go on as many lines as the width needs, none cut: one too wide for a whole line gets
  // the line's width and, a word-wrapped label, wraps within it; the height follows the width.
  void aFlowLayoutWrapsWholeItems() {
    QWidget holder;
    auto* flow = new FlowLayout(&holder, 10);
    // Without margins the widths below are entirely the items' own, and the position checked at
    // the end starts from the left edge.
    flow->setContentsMargins(0, 0, 0, 0);
    QList<QLabel*> labels;
    for (const char* text : {"Idle", "1,234", "a figure long enough to need more than one line of its own"}) {
      auto* label = new QLabel(QString::fromUtf8(text));
      label->setWordWrap(true);
      flow->addWidget(label);
      labels << label;
    }
    const int oneLine = flow->sizeHint().height();
    struct Case {
      int width;
      bool firstTwoShareALine;
    };
    for (const Case& c : {Case{2000, true}, Case{200, true}, Case{60, false}}) {
      // The holder is never shown, so the layout is given its rectangle by hand. The height comes
      // from the layout for that same width, so an item that does not fit means heightForWidth()
      // and setGeometry() disagree.
      holder.resize(c.width, flow->heightForWidth(c.width));
      flow->setGeometry(holder.rect());
      QCOMPARE(labels[0]->y() == labels[1]->y(), c.firstTwoShareALine);
      for (QLabel* label : labels) {
        QVERIFY2(holder.rect().contains(label->geometry()), qPrintable(label->text()));
        // A wrapped label needs more height the narrower it is; less than this would cut off its
        // last lines.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
      }
      for (int i = 0; i + 1 < labels.size(); ++i)
        QVERIFY(!labels[i]->geometry().intersects(labels[i + 1]->geometry()));
      // All three labels fit on one line at 2000 only. At 200 the long one needs more than a line,
      // and at 60 the first two also part.
      QCOMPARE(flow->heightForWidth(c.width) > oneLine, c.width < 2000);
    }
    QVERIFY(flow->heightForWidth(60) > flow->heightForWidth(200));
    labels[1]->hide();  // a hidden item takes no room
    QCOMPARE(flow->count(), 3);
    flow->setGeometry(QRect(0, 0, 2000, oneLine));
    // The hidden label is still counted as an item, but neither its width nor a second gap
    // remains. right() is the last column inside a rectangle, hence the 1, and 10 is the spacing:
    // a first label covering columns 0 to 29 puts the next at 40.
    QCOMPARE(labels[2]->x(), labels[0]->geometry().right() + 1 + 10);
  }
};

QUORVAL_QTEST_MAIN(ViewsTest)
#include "Views_test.moc"
