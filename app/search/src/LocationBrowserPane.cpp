// LocationBrowserPane: the column browser and its columns' widths.
#include "search/LocationBrowserPane.h"

#include <QColumnView>
#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "toolkit/UserDefaults.h"

LocationBrowserPane::LocationBrowserPane(QWidget* parent) : QWidget(parent), mBrowser(new QColumnView(this)) {
  setObjectName("locationBrowserView");
  mBrowser->setObjectName("locationBrowser");
  mBrowser->setAccessibleName(QCoreApplication::translate("CategoriesController", "Locations"));
  mBrowser->setSelectionMode(QAbstractItemView::ExtendedSelection);
  mBrowser->setResizeGripsVisible(false);
  mBrowser->setFrameShape(QFrame::NoFrame);
  mBrowser->setTextElideMode(Qt::ElideRight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(mBrowser);
  mBrowser->installEventFilter(this);
}

// Shares the viewport's width evenly among the stored number of columns; eventFilter runs it again
// at each resize of the browser.
void LocationBrowserPane::setupVisibleColumns() {
  const int64_t columns = UserDefaults::standardUserDefaults().integerForKey("LocationBrowserColumns");
  // Leaves the widths alone, and keeps zero out of the division below.
  if (columns <= 0) return;
  // 900 pixels and 3 columns give 300 each; 100 and 3 give 33, raised to 40.
  const int width = std::max(40, int(mBrowser->viewport()->width() / columns));
  // QColumnView keeps surplus widths for columns created later, so the 16 entries also serve
  // columns not opened yet.
  mBrowser->setColumnWidths(QList<int>(16, width));
}

bool LocationBrowserPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mBrowser && event->type() == QEvent::Resize) setupVisibleColumns();
  return QWidget::eventFilter(watched, event);
}
