// AutolayoutTextField: a wrapping label whose height follows its text at the width the
// layout gives it (no width of its own). Main thread only.
#pragma once

#include <QLabel>

class AutolayoutTextField : public QLabel {
  Q_OBJECT
public:
  explicit AutolayoutTextField(const QString& text = QString(), QWidget* parent = nullptr) : QLabel(text, parent) {
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  QSize sizeHint() const override { return QSize(QLabel::sizeHint().width(), heightForWidth(width())); }
};
