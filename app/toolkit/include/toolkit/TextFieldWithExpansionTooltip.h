// TextFieldWithExpansionTooltip: a label that shortens its text with an ellipsis when it
// does not fit and then offers the whole text as its tooltip. Main thread only.
#pragma once

#include <QLabel>

class TextFieldWithExpansionTooltip : public QLabel {
  Q_OBJECT
public:
  explicit TextFieldWithExpansionTooltip(QWidget* parent = nullptr);
  void setStringValue(const QString& text);
  QString stringValue() const { return mFullText; }
  void updateTooltip();
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QString mFullText;
};
