/*
 * Gives assistive technology the text of the page a MorePDFView currently shows, both as the value
 * of the widget and through the text interface. Qt reaches it through the factory that install
 * registers. Text queries ask the view afresh by way of pageText, so offsets from one call may not
 * fit the text after a page change.
 */
#include "PdfViewAccessible.h"

#include "preview/MorePDFView.h"

namespace {
QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className == QLatin1String("MorePDFView") && object && object->isWidgetType())
    return new PdfViewAccessible(static_cast<MorePDFView*>(object));
  // Null tells Qt to go on looking for another interface for the object.
  return nullptr;
}
}  // namespace

PdfViewAccessible::PdfViewAccessible(MorePDFView* view) : QAccessibleWidget(view, QAccessible::Document) {}

void PdfViewAccessible::install() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  Q_UNUSED(installed);
}

void* PdfViewAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast must be explicit: the text interface is a second base class, so its address differs
  // from that of the object.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString PdfViewAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return pageText();
  return QAccessibleWidget::text(t);
}

QString PdfViewAccessible::pageText() const { return static_cast<const MorePDFView*>(object())->currentPageText(); }

QString PdfViewAccessible::text(int startOffset, int endOffset) const {
  const QString all = pageText();
  startOffset = std::clamp(startOffset, 0, int(all.size()));
  // A negative end means the end of the text. With ten characters, (4, -1) gives the last six,
  // while (8, 3) has its end raised to 8 and gives an empty string.
  endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, startOffset, int(all.size()));
  return all.mid(startOffset, endOffset - startOffset);
}

int PdfViewAccessible::characterCount() const { return int(pageText().size()); }

QString PdfViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = offset;
  *endOffset = offset;
  return {};
}
