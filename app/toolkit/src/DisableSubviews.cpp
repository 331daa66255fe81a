/*
 * Enables or disables the controls inside a view, either all of them or those a filter picks by
 * tag, and finds or checks tagged children. The disabling calls share one recursive walk through
 * the child widgets. The lookups go no deeper than the direct children. A tag is an integer stored
 * as a property of the widget.
 */
#include "toolkit/DisableSubviews.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

namespace {
QList<QWidget*> DirectChildren(QWidget* view) {
  return view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

void Walk(QWidget* view, bool disable, const std::function<bool(QWidget*)>& filter) {
  for (QWidget* child : DirectChildren(view)) {
    // A child that is a window of its own, such as a dialog, is left alone with all it contains.
    if (child->isWindow()) continue;
    // The walk goes down whatever the filter says of the child itself; plain containers are passed
    // through and keep their own enabled state.
    Walk(child, disable, filter);
    if (DisableSubviews::isControl(child) && (!filter || filter(child))) child->setEnabled(!disable);
  }
}
}  // namespace

// A property that was never set converts to 0, so tag 0 and no tag look the same.
int DisableSubviews::tag(const QWidget* view) { return view->property(kTagProperty).toInt(); }
void DisableSubviews::setTag(QWidget* view, int tag) { view->setProperty(kTagProperty, tag); }

bool DisableSubviews::isControl(const QWidget* view) {
  return qobject_cast<const QAbstractButton*>(view) || qobject_cast<const QAbstractSlider*>(view) ||
         qobject_cast<const QAbstractSpinBox*>(view) || qobject_cast<const QComboBox*>(view) ||
         qobject_cast<const QLineEdit*>(view) || qobject_cast<const QTextEdit*>(view) ||
         qobject_cast<const QPlainTextEdit*>(view) || qobject_cast<const QAbstractItemView*>(view) ||
         qobject_cast<const QLabel*>(view);
}

void DisableSubviews::disableSubviews(QWidget* view, bool disable, const std::function<bool(QWidget*)>& filter) {
  if (view) Walk(view, disable, filter);
}

void DisableSubviews::disableSubviewsInTagRange(QWidget* view, bool disable, unsigned location, unsigned length) {
  disableSubviews(view, disable, [=](QWidget* w) {
    const unsigned t = unsigned(tag(w));
    // Subtracting after the first test cannot wrap around, as location + length could. Location 10
    // with length 3 takes the tags 10, 11 and 12.
    return location <= t && t - location < length;
  });
}

void DisableSubviews::disableSubviewsWithTags(QWidget* view, bool disable, const QSet<int>& tags) {
  disableSubviews(view, disable, [&](QWidget* w) { return tags.contains(tag(w)); });
}

QWidget* DisableSubviews::subviewWithTag(QWidget* view, int wanted) {
  for (QWidget* child : DirectChildren(view))
    if (tag(child) == wanted) return child;
  return nullptr;
}

QWidget* DisableSubviews::selectedControlSubview(QWidget* view) {
  for (QWidget* child : DirectChildren(view))
    if (auto* button = qobject_cast<QAbstractButton*>(child); button && button->isChecked()) return child;
  return nullptr;
}

int DisableSubviews::tagOfSelectedControlSubview(QWidget* view) {
  QWidget* selected = selectedControlSubview(view);
  // 0 is returned both for no checked button and for a checked one without a tag.
  return selected ? tag(selected) : 0;
}

void DisableSubviews::selectControlSubviewWithTag(QWidget* view, int wanted) {
  // The cast of a null pointer gives null, so a tag that is not found changes nothing.
  if (auto* button = qobject_cast<QAbstractButton*>(subviewWithTag(view, wanted))) button->setChecked(true);
}
