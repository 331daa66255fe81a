// RootCatView: one section of the categories sidebar: a 16-point header band (a passive check
// box or disclosure triangle, the title, an optional All/Any button at the right end) over a
// clipping area holding the section's content (a category outline, the locations browser,
// the dates pane) at its own height. A click in the header clears the outline's selection,
// else (the dates section with a range) clears the range, else opens or closes the section;
// the section tells its controller and never touches the search. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class FlippedView;
class QAbstractButton;
class QToolButton;
class RootCatView;

// What a section asks of the sidebar's controller.
class RootCatController {
public:
  virtual ~RootCatController() = default;
  // The section was opened or closed (after every change of expand()).
  virtual void toggleExpanded(RootCatView* section) = 0;
  // The user flipped the section's All/Any button.
  virtual void toggleOperator(RootCatView* section) = 0;
  // Whether a date range is set (the dates section's header then clears it).
  virtual bool hasDatesSelected() = 0;
  virtual void histoDeselect() = 0;
};

class RootCatView : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeaderHeight = 16;

  // `name`: the root category's key (the accessible name follows the title).
  RootCatView(const QString& name, RootCatController* controller, QWidget* parent = nullptr);

  // Replaces the content (the previous one is taken out, not deleted); the section takes the
  // height for the new content's height.
  void setContentView(QWidget* view);
  QWidget* contentView() const { return mContentView; }
  double contentHeight() const;
  // 24 when closed, the content's height + 26 when open.
  static double calculateHeightForContentHeight(double contentHeight, bool expanded);
  double calculateHeightForContentHeight(double contentHeight) const {
    return calculateHeightForContentHeight(contentHeight, mExpanded);
  }
  const QString& name() const { return mName; }
  void setTitle(const QString& title);
  QString title() const { return mTitle; }
  void setUseDisclosureTriangle(bool use);
  bool usesDisclosureTriangle() const { return mUseDisclosureTriangle; }
  void expand(bool expanded);
  bool expanded() const { return mExpanded; }
  void showOperatorButton(bool show, bool usingOr);
  bool operatorButtonShown() const;
  bool operatorOr() const { return mOperatorOr; }
  QToolButton* operatorButton() const { return mOperatorToggleButton; }
  // Puts a button at the header's right end (kept there as the section resizes).
  void placeButton(QWidget* button);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void setupButton();
  void onOperatorClicked();
  void headerClicked();
  void layoutContent();
  void placeButtons();
  bool inHeader(const QPoint& pos) const;

  QString mName;
  RootCatController* mController;
  FlippedView* mClipView;
  QPointer<QWidget> mContentView;
  QString mTitle;
  bool mHiliteHeader = false;
  bool mHeaderPressed = false;
  bool mExpanded = true;
  QAbstractButton* mCheckbox = nullptr;
  QToolButton* mOperatorToggleButton;
  bool mOperatorOr = false;
  bool mUseDisclosureTriangle = false;
  QList<QPointer<QWidget>> mHeaderButtons;
};
