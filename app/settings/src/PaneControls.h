// Small builders shared by the preference panes.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QString>

namespace PaneControls {
// A check box whose accessible name is its title.
QCheckBox* checkBox(const QString& title, QWidget* parent);
// A wrapped explanatory line in a smaller, dimmer font.
QLabel* note(const QString& text, QWidget* parent);
}  // namespace PaneControls
