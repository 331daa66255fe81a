// What a screenshot shows: a check that a saved picture holds a drawn window, so that a
// screenshot test fails when nothing was saved, when the picture is blank, or when the window's
// region of a whole-screen grab is one flat colour (a window mapped but never painted). Kept
// loose on purpose: pictures are looked at by a person, never compared pixel by pixel.
#pragma once

#include <QRect>
#include <QString>
#include <QTest>

class QImage;
class QWidget;

namespace qtestsupport {

// Fewer distinct colours than this in the region checked and nothing was drawn there: a blank
// window is one colour, a frame around nothing two; any text or control brings dozens.
inline constexpr int kDrawnColours = 3;

// Why `region` of `image` (the whole image when `region` is null) shows nothing drawn, or an
// empty string when it does.
QString BlankReason(const QImage& image, const QRect& region = QRect());
// Why the picture saved at `path` does not show a drawn window (not saved, unreadable, blank in
// `region`), or an empty string when it does.
QString PictureProblem(const QString& path, const QRect& region = QRect());
// The rectangle `window` covers on the screen, its frame included: the region of a
// whole-screen grab that shows it.
QRect ScreenRegion(const QWidget* window);

}  // namespace qtestsupport

// Fails the test function (with the path and the reason) unless the picture at `path` shows
// something drawn, in `region` of it for the second form; else logs "screenshot: <path>".
#define QUORVAL_VERIFY_PICTURE(path) QUORVAL_VERIFY_PICTURE_IN(path, QRect())
#define QUORVAL_VERIFY_PICTURE_IN(path, region)                                                               \
  do {                                                                                                        \
    const QString quorvalPicturePath = (path);                                                                \
    const QString quorvalPictureProblem = qtestsupport::PictureProblem(quorvalPicturePath, (region));         \
    QVERIFY2(quorvalPictureProblem.isEmpty(), qPrintable(quorvalPicturePath + ": " + quorvalPictureProblem)); \
    qInfo("screenshot: %s", qPrintable(quorvalPicturePath));                                                  \
  } while (false)
