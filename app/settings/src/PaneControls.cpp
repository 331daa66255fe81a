#include "PaneControls.h"

QCheckBox* PaneControls::checkBox(const QString& title, QWidget* parent) {
  auto* box = new QCheckBox(title, parent);
  box->setAccessibleName(title);
  return box;
}

QLabel* PaneControls::note(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  QFont small = label->font();
  small.setPointSizeF(small.pointSizeF() * 0.9);
  label->setFont(small);
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}
