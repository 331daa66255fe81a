/*
 * Creates widgets and a layout with a common look, each owned through Qt by the view or parent
 * passed in.
 */
#include "PaneControls.h"

QVBoxLayout* PaneControls::column(QWidget* view) {
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(8);
  view->setMinimumWidth(500);
  return layout;
}

QCheckBox* PaneControls::checkBox(const QString& title, QWidget* parent) {
  auto* box = new QCheckBox(title, parent);
  box->setAccessibleName(title);
  return box;
}

QPushButton* PaneControls::button(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setAccessibleName(title);
  return button;
}

QLabel* PaneControls::note(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  QFont small = label->font();
  // Scales the label's own font instead of fixing a size, so 10 points become 9.
  small.setPointSizeF(small.pointSizeF() * 0.9);
  label->setFont(small);
  // Using a palette role rather than a fixed colour lets the note follow the theme.
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}
