// LocationBrowserPane: the content of the categories sidebar's location section in its
// column form: a column browser of the locations whose "LocationBrowserColumns" columns share
// its width as it resizes. Main thread only.
#pragma once

#include <QWidget>

class QColumnView;

class LocationBrowserPane : public QWidget {
  Q_OBJECT
public:
  explicit LocationBrowserPane(QWidget* parent = nullptr);

  QColumnView* browser() const { return mBrowser; }
  // The columns sized to share the browser's width (0 or less: the user sizes them).
  void setupVisibleColumns();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QColumnView* mBrowser;
};
