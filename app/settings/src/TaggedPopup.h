// Pop-up buttons whose entries carry integer tags, as the preference panes store them.
#pragma once

#include <QComboBox>
#include <QString>
#include <utility>
#include <vector>

namespace TaggedPopup {
using Entries = std::vector<std::pair<QString, int>>;  // title, tag

// A pop-up of those entries, named `accessibleName` for screen readers.
QComboBox* make(QWidget* parent, const QString& accessibleName, const Entries& entries);
// Selects the entry of that tag; a tag with no entry (stored by another version) gets one
// titled with its number, so that it is kept as it is.
void selectTag(QComboBox* popup, int tag);
int selectedTag(const QComboBox* popup);
}  // namespace TaggedPopup
