// IndexStatusField: a figure of the index status panel. Its natural width is its text on one
// line; narrower than that (a narrow sidebar), it wraps rather than being cut. Owned by the
// panel; main thread only.
#pragma once

#include <QLabel>

class IndexStatusField : public QLabel {
public:
  explicit IndexStatusField(QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};
