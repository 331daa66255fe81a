// The laid-out excerpt both result views draw: one line cut at the tail with an ellipsis, or
// lines wrapped into a height; nothing is drawn outside the area; a row drawn again with the
// same excerpt reuses its layout, a changed excerpt or width is laid out anew.
#include <QImage>
#include <QPainter>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/ExcerptLayout.h"
#include "search/ExcerptLayoutCache.h"

namespace {
const QString kLong = "the harbour lights at night over the long stone wall where the boats come home late";

FormattedExcerpt Excerpt(const QString& text) {
  FormattedExcerpt excerpt;
  excerpt.text = text;
  const int at = int(text.indexOf("harbour"));
  if (at >= 0) excerpt.hits = {{at, 7}};
  return excerpt;
}

// The excerpt drawn black on white into a 400 × 100 image, `area` inside it.
QImage Drawn(const ExcerptLayout& layout, const QRectF& area) {
  QImage image(400, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  layout.draw(&painter, area.topLeft(), area, QColor(Qt::red));
  return image;
}

// Whether any pixel of `rect` is not white.
bool Inked(const QImage& image, const QRect& rect) {
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
  return false;
}
}  // namespace

class ExcerptLayoutTest : public QObject {
  Q_OBJECT
private slots:
  void drawsOnlyInsideItsArea_data();
  void drawsOnlyInsideItsArea();
  void aRowDrawnAgainKeepsItsLayout();
};

void ExcerptLayoutTest::drawsOnlyInsideItsArea_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("maxHeight");  // 0: one line
  QTest::addColumn<bool>("cut");
  QTest::newRow("one line, cut") << kLong << 0.0 << true;
  QTest::newRow("one line, whole") << QString("harbour wall") << 0.0 << false;
  QTest::newRow("wrapped, cut") << kLong << 40.0 << true;
  QTest::newRow("wrapped, whole") << QString("harbour wall") << 40.0 << false;
}

void ExcerptLayoutTest::drawsOnlyInsideItsArea() {
  QFETCH(QString, text);
  QFETCH(double, maxHeight);
  QFETCH(bool, cut);
  QFont font;
  font.setPixelSize(12);
  QFont bold = font;
  bold.setBold(true);
  const QRectF area(10, 10, 150, maxHeight > 0 ? maxHeight : 20);
  const ExcerptLayout layout(Excerpt(text), font, bold, area.width(), maxHeight);
  QCOMPARE(layout.isCut(), cut);
  const QImage image = Drawn(layout, area);
  const QRect inside = area.toRect();
  QVERIFY(Inked(image, inside));
  // Nothing right of or below the area.
  QVERIFY(!Inked(image, QRect(inside.right() + 1, 0, 400 - inside.right() - 1, 100)));
  QVERIFY(!Inked(image, QRect(0, inside.bottom() + 1, 400, 100 - inside.bottom() - 1)));
  // A cut text reaches the area's right end with its ellipsis; a whole one stops short.
  const QRect rightEnd(inside.right() - 8, inside.top(), 9, inside.height());
  QCOMPARE(Inked(image, rightEnd), cut && maxHeight == 0);
  if (maxHeight > 0 && cut) {
    // The last line that fits ends in an ellipsis: two lines of 12 px fit 40 px, a third not.
    QVERIFY(Inked(image, QRect(inside.left(), inside.top() + 20, inside.width(), 15)));
  }
}

void ExcerptLayoutTest::aRowDrawnAgainKeepsItsLayout() {
  QFont font;
  QFont bold = font;
  bold.setBold(true);
  ExcerptLayoutCache cache;
  const FormattedExcerpt excerpt = Excerpt(kLong);
  const ExcerptLayout* first = &cache.layout(3, excerpt, font, bold, 200);
  QCOMPARE(&cache.layout(3, excerpt, font, bold, 200), first);  // a repaint: the same layout
  // Another excerpt in the row (new rows after a search), another width, other hits, another
  // font: laid out for what is drawn now.
  FormattedExcerpt otherHits = excerpt;
  otherHits.hits = {{0, 3}};
  QFont larger = font;
  larger.setPointSizeF(font.pointSizeF() + 4);
  const struct {
    FormattedExcerpt excerpt;
    QFont font;
    double width;
  } changes[] = {{Excerpt("harbour master report"), font, 200}, {excerpt, font, 120}, {otherHits, font, 200},
                 {excerpt, larger, 200}};
  for (const auto& c : changes) QVERIFY(cache.layout(3, c.excerpt, c.font, bold, c.width).isFor(c.excerpt, c.font, bold, c.width, 0));
  // Each row keeps its own.
  const ExcerptLayout* row4 = &cache.layout(4, excerpt, font, bold, 200);
  QVERIFY(row4->isFor(excerpt, font, bold, 200, 0));
  QCOMPARE(&cache.layout(4, excerpt, font, bold, 200), row4);
}

QUORVAL_QTEST_MAIN(ExcerptLayoutTest)
#include "ExcerptLayout_test.moc"
