#include "preview/PreviewInstaller.h"

#include <QVBoxLayout>

#include "preview/InfoViewController.h"
#include "preview/OfficeThumbnailConverter.h"
#include "preview/PreviewController.h"
#include "preview/PreviewOccurrences.h"
#include "preview/PreviewOwnerBar.h"
#include "preview/PreviewPane.h"
#include "preview/QuickPreviewFileView.h"
#include "search/PreviewHandoff.h"
#include "search/ResultViews.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"

void PreviewInstaller::installInSearchTabs() {
  ResultViews::setPreviewInstaller(&PreviewInstaller::installInSearchTab);
  // The tabs' quick preview panels show files in the same viewers.
  QuickPreviewFileView::installInQuickPreviews();
  // Result thumbnails of office documents come from the same laid-out PDF.
  OfficeThumbnailConverter::install();
}

ResultPreview* PreviewInstaller::installInSearchTab(SearchTab* tab) {
  auto* controller = new PreviewController(tab);
  QWidget* pane = tab->layoutManager()->previewPane();
  if (!pane->layout()) new QVBoxLayout(pane);
  pane->layout()->setContentsMargins(0, 0, 0, 0);
  pane->layout()->setSpacing(0);
  // The tab's own owner of its preview: the kind and occurrences pop-ups over the document.
  auto* owner = new PreviewOwnerBar(controller, tab, pane);
  controller->setOccurrencesController(owner->occurrences());
  pane->layout()->addWidget(owner);
  // What the selected rows are, under the bar.
  auto* info = new InfoViewController(tab, pane);
  QObject::connect(controller, &PreviewController::previewItemsSet, info, &InfoViewController::updateInfo);
  pane->layout()->addWidget(info);
  pane->layout()->addWidget(controller->getContainerView());
  tab->previewHandoff()->setPreview(controller);
  tab->layoutManager()->resetLayout();
  return controller;
}
