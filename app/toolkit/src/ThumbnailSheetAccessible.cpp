/*
 * Presents the sheet to assistive technology as a list with one child per shown cell. Qt calls
 * Factory to get the list's interface, whose child method makes a Cell on first demand, registers
 * it and remembers its id by display position. A Cell stores just that position and looks its item
 * up on every call, so it follows a reload or a new order without being told.
 */
#include "ThumbnailSheetAccessible.h"

#include <QPointer>
#include <QScrollBar>

#include "toolkit/ThumbnailItem.h"
#include "toolkit/ThumbnailSheetView.h"

namespace {
// One cell: valid while its sheet shows that many cells.
class Cell : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  Cell(ThumbnailSheetView* sheet, int position) : mSheet(sheet), mPosition(position) {}

  bool isValid() const override { return mSheet && mPosition < mSheet->numberOfRows(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return mSheet ? mSheet->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return mSheet ? QAccessible::queryAccessibleInterface(mSheet) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    const ThumbnailItem* cell = item();
    return cell && t == QAccessible::Name ? cell->accessibleName() : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const ThumbnailItem* cell = item();
    if (!cell) return {};
    // rowRect counts from the top of the sheet's content, so the scroll value is taken off before
    // mapping to the screen: a cell at 500 with the sheet scrolled to 400 lies at 100 in the
    // viewport.
    const QRect inViewport = cell->rowRect().translated(0, -mSheet->verticalScrollBar()->value());
    return QRect(mSheet->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    const ThumbnailItem* cell = item();
    if (!cell) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.selected = cell->selected();
    state.focusable = true;
    const QRect visible(0, mSheet->verticalScrollBar()->value(), mSheet->viewport()->width(), mSheet->viewport()->height());
    state.invisible = !cell->rowRect().intersects(visible);
    state.offscreen = state.invisible;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The pointer leaves as void*, so the cast must first pick the action base; the two bases have
    // different addresses within the object.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
  void doAction(const QString& action) override {
    const ThumbnailItem* cell = item();
    if (!cell) return;
    // Press makes this cell the whole selection and scrolls to it; toggle changes this cell alone.
    if (action == pressAction()) mSheet->select(true, cell->row(), true, true);
    else if (action == toggleAction()) mSheet->select(!cell->selected(), cell->row(), false, false);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  const ThumbnailItem* item() const { return mSheet ? mSheet->itemAtPosition(mPosition) : nullptr; }
  // Becomes null when the sheet is destroyed, which the methods test because a Cell can outlive
  // it.
  QPointer<ThumbnailSheetView> mSheet;
  int mPosition;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  // Null for other classes lets Qt try its other factories. The class name is what makes the later
  // cast in sheet() valid.
  if (className == QLatin1String("ThumbnailSheetView") && object && object->isWidgetType())
    return new ThumbnailSheetAccessible(static_cast<QWidget*>(object));
  return nullptr;
}
}  // namespace

ThumbnailSheetAccessible::ThumbnailSheetAccessible(QWidget* sheet) : QAccessibleWidget(sheet, QAccessible::List) {}

ThumbnailSheetAccessible::~ThumbnailSheetAccessible() {
  // The cells were registered with Qt under their ids, so they are deleted through Qt and not
  // directly.
  for (QAccessible::Id id : std::as_const(mCells)) QAccessible::deleteAccessibleInterface(id);
}

void ThumbnailSheetAccessible::install() {
  // Every sheet's constructor calls install; the static initialiser runs once, so one factory is
  // registered.
  static const bool sInstalled = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)sInstalled;
}

ThumbnailSheetView* ThumbnailSheetAccessible::sheet() const { return static_cast<ThumbnailSheetView*>(widget()); }

int ThumbnailSheetAccessible::childCount() const { return sheet()->numberOfRows(); }

QAccessibleInterface* ThumbnailSheetAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  const auto known = mCells.constFind(index);
  // A position keeps the same interface object between calls, which indexOfChild relies on when it
  // compares pointers.
  if (known != mCells.cend()) return QAccessible::accessibleInterface(*known);
  auto* cell = new Cell(sheet(), index);
  mCells.insert(index, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

int ThumbnailSheetAccessible::indexOfChild(const QAccessibleInterface* child) const {
  for (auto it = mCells.cbegin(); it != mCells.cend(); ++it)
    if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
  return -1;
}

QAccessibleInterface* ThumbnailSheetAccessible::childAt(int x, int y) const {
  // The point comes in screen coordinates, while rowAtPoint expects viewport ones. A point between
  // cells gives null.
  const QPoint local = sheet()->viewport()->mapFromGlobal(QPoint(x, y));
  const int position = sheet()->rowAtPoint(local);
  return position >= 0 ? child(position) : nullptr;
}
