// SearchTabBar: the tab bar of a search window. Tab buttons are 75 to 300 points wide, 150 by
// default ("TabWidth" changes it); they fill the bar unless "TabFitTotalWidth" is false. A tab
// dragged out of the bar moves to the bar it is dropped on, or to a new window where it is
// dropped outside any; a drop is accepted only for a search tab. Main thread only.
#pragma once

#include <QPoint>
#include <QTabBar>

class QMimeData;
class SearchTabModel;
class UserDefaults;

class SearchTabBar : public QTabBar {
  Q_OBJECT
public:
  struct Widths {
    int minimum = 75;
    int maximum = 300;
    int optimum = 150;
  };
  static constexpr const char* kTabMimeType = "application/x-quorval-search-tab";

  // The button widths the defaults ask for; writes "TabFitTotalWidth" (false, or removed).
  static Widths widthsFromDefaults(UserDefaults& defaults);
  // The dragged tab's model, when the data carries a live search tab (else null).
  static SearchTabModel* draggedModel(const QMimeData* data);

  explicit SearchTabBar(QWidget* parent = nullptr);
  const Widths& widths() const { return mWidths; }
  void setWidths(const Widths& widths);

signals:
  // A tab of this or another window was dropped at `index` (-1: the end).
  void tabDropped(SearchTabModel* model, int index);
  // A tab was dragged out of every bar and dropped at that screen point.
  void tabDraggedOut(int index, const QPoint& globalPosition);

protected:
  QSize tabSizeHint(int index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void startDrag(int index);

  Widths mWidths;
  QPoint mPressPosition;
  int mPressedIndex = -1;
};
