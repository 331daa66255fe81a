// SatchelFeatures: the window that presents Satchel, the companion search application for
// phones and tablets: a few pages (tabs "0", "1", …, each a text view filled from the
// resource "SatchelFeatures-<n>.html") and a button that opens the companion's store page in
// the browser. At most one exists; it lives for one modal run. Main thread only.
#pragma once

#include <QDialog>

class QTabWidget;

class SatchelFeatures : public QDialog {
  Q_OBJECT
public:
  // The companion's page in the store, a fixed address of the product.
  static constexpr const char* kStorePage = "https://quorval.example.org/satchel/";

  // Runs the window on the page `page` (the first when no tab has that number).
  static void run(int page);
  // The instance while one runs, else null.
  static SatchelFeatures* current();

  // Fills each tab's text views (its direct children) with the resource "<prefix><n>.html"
  // of the tab's position n; a tab without a text view, or with no such resource, is left
  // as it is.
  static void loadPages(const QString& prefix, QTabWidget* tabView);

  explicit SatchelFeatures(QWidget* parent = nullptr);
  ~SatchelFeatures() override;
  QTabWidget* tabView() const { return mTabView; }

private:
  void runOnPage(int page);

  QTabWidget* mTabView;
};
