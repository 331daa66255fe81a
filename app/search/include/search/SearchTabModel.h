// SearchTabModel: the identifier of one tab of a search window's tab bar. It holds the tab
// (the SearchTab, which it tells about itself), whether the tab is busy (the bar shows a busy
// mark) and that the tab has a close button. It lives as a child of its tab, so it moves with
// the tab between windows. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

class SearchTab;

class SearchTabModel : public QObject {
  Q_OBJECT
public:
  explicit SearchTabModel(QObject* parent = nullptr);
  ~SearchTabModel() override;

  SearchTab* tabController() const;
  // The old tab is told it has no model any more (it stops hearing from the engine), the new
  // one that this is its model.
  void setTabController(SearchTab* tab);
  bool isProcessing() const { return mIsProcessing; }
  void setIsProcessing(bool processing);
  bool hasCloseButton() const { return true; }

signals:
  void processingChanged(bool processing);

private:
  QPointer<SearchTab> mTabController;
  bool mIsProcessing = false;
};
