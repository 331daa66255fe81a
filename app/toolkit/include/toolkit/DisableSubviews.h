// DisableSubviews: switching whole groups of controls on and off below a widget (by class,
// tag range or tag list, descending into every child, hidden tab pages included), and the
// selected control among a widget's direct children by tag (radio buttons). A widget's tag
// is its integer property "tag". The walk switches controls only, never the containers
// (disabling a container in Qt would disable everything inside it) and never the widget
// itself. Main thread only.
#pragma once

#include <QSet>
#include <functional>

class QWidget;

class DisableSubviews {
public:
  static constexpr const char* kTagProperty = "tag";

  static int tag(const QWidget* view);
  static void setTag(QWidget* view, int tag);
  // Whether the widget is a control (buttons, sliders, spin boxes, fields, lists, labels).
  static bool isControl(const QWidget* view);

  // `disable` true disables, false enables; `filter` null accepts every control.
  static void disableSubviews(QWidget* view, bool disable, const std::function<bool(QWidget*)>& filter = {});
  template <class T>
  static void disableSubviewsOfType(QWidget* view, bool disable) {
    disableSubviews(view, disable, [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; });
  }
  // Tags t with location <= t and t - location < length (as unsigned numbers).
  static void disableSubviewsInTagRange(QWidget* view, bool disable, unsigned location, unsigned length);
  static void disableSubviewsWithTags(QWidget* view, bool disable, int startTag, int endTag) {
    disableSubviewsInTagRange(view, disable, unsigned(startTag), unsigned(endTag - startTag + 1));
  }
  static void disableSubviewsWithTags(QWidget* view, bool disable, const QSet<int>& tags);

  // Direct children only.
  static QWidget* subviewWithTag(QWidget* view, int tag);
  static QWidget* selectedControlSubview(QWidget* view);
  static int tagOfSelectedControlSubview(QWidget* view);
  static void selectControlSubviewWithTag(QWidget* view, int tag);
};
