// Picture and PDF files for the thumbnail tests and benches: flat pictures of known colours
// and one-page A4 PDF documents, drawn with Qt itself. Each writer makes the file's folder and
// answers the file's path, or an empty string when the file was not written. Main thread only
// (QPdfWriter and QPainter want a QGuiApplication).
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace qtestsupport {

// A PNG picture of `size` filled with `colour`.
QString WritePng(const QString& path, QSize size, const QColor& colour);
// A JPEG picture (quality 85) of `size` filled with `colour`, with `mark` filled white, so that
// photos of one colour still differ.
QString WriteJpeg(const QString& path, QSize size, const QColor& colour, const QRect& mark);
// A one-page A4 PDF at QPdfWriter's own resolution: the top `paintedShare` (0 to 1) of the page
// filled dark blue, then `lines` of 11-point text, one every 250 units from (400, 400).
QString WriteA4Pdf(const QString& path, double paintedShare, const QStringList& lines = {});

}  // namespace qtestsupport
