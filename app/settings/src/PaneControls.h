// Small builders shared by the preference panes.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

namespace PaneControls {
// The column layout of a pane's view, with the panes' margins, spacing and least width.
QVBoxLayout* column(QWidget* view);
// A check box or push button whose accessible name is its title.
QCheckBox* checkBox(const QString& title, QWidget* parent);
QPushButton* button(const QString& title, QWidget* parent);
// A wrapped explanatory line in a smaller, dimmer font.
QLabel* note(const QString& text, QWidget* parent);
}  // namespace PaneControls
