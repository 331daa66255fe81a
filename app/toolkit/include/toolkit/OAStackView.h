// OAStackView: a vertical stack whose views come only from its data source. Every view gets
// the full width and keeps its own height; the first view whose vertical size policy can
// expand (the stretchy view) takes the height left over. Without a stretchy view the views
// stack from the bottom edge. Main thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class OAStackView;

// Answers the views of a stack, top to bottom. The stack does not own its data source.
class OAStackViewDataSource {
public:
  virtual ~OAStackViewDataSource() = default;
  virtual QList<QWidget*> subviewsForStackView(OAStackView* stack) = 0;
};

class OAStackView : public QWidget {
  Q_OBJECT
public:
  explicit OAStackView(QWidget* parent = nullptr);

  // Stores the data source and at once reloads and lays out its views.
  void setDataSource(OAStackViewDataSource* dataSource);
  OAStackViewDataSource* dataSource() const { return mDataSource; }
  // Asks the data source again, then lays out and repaints.
  void reloadSubviews();
  // A view changed its height: lay out again.
  void subviewSizeChanged();
  void setLayoutEnabled(bool enabled, bool display);
  QWidget* stretchyView() const { return mStretchyView; }
  QList<QWidget*> subviews() const;
  // Views come from the data source only: this logs a refusal and leaves the stack unchanged.
  void addSubview(QWidget* view);
  // The nearest stack among the view's parents, or nullptr.
  static OAStackView* enclosingStackView(const QWidget* view);

Q_SIGNALS:
  void didLayoutSubviews();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

private:
  void loadSubviews();
  void layoutSubviews();

  OAStackViewDataSource* mDataSource = nullptr;
  QList<QPointer<QWidget>> mViews;
  QPointer<QWidget> mStretchyView;
  bool mLayoutEnabled = true;
  bool mLoading = false;
};
