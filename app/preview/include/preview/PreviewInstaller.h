// PreviewInstaller: puts the document preview into the preview pane of every search tab: a
// PreviewController under the tab's owner bar ("Preview Kind", "Occurrences") and info pane;
// the tabs' quick preview panels get the preview's viewers, result thumbnails of office
// documents the preview's laid-out PDF. Main thread only.
#pragma once

class ResultPreview;
class SearchTab;

class PreviewInstaller {
public:
  // Every search tab made from now on gets a preview in its preview pane.
  static void installInSearchTabs();
  // Puts a new preview into the pane of `tab` and hands it the tab's selection; the tab owns
  // the result.
  static ResultPreview* installInSearchTab(SearchTab* tab);
};
