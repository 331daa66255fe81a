// PreferencePaneGeneral: resets the warnings the user chose not to see again, shows the size
// of the preview caches (measured on a worker thread) and clears them, and clears the
// recent folders. It stores nothing at apply.
#pragma once

#include <QFutureWatcher>

#include "settings/PreferencePane.h"

class QLabel;
class QPushButton;

class PreferencePaneGeneral : public PreferencePane {
  Q_OBJECT
public:
  explicit PreferencePaneGeneral(Preferences* preferences);
  ~PreferencePaneGeneral() override;

  void load() override;

  void resetWarnings();
  // Empties the preview caches off the main thread, then shows their new size.
  void clearPDFCache();
  void clearRecentFolders();

  QPushButton* resetWarningsButton() const { return mResertWarningsBtn; }
  QLabel* cacheSizeField() const { return mPDFCacheSizeFld; }

signals:
  // The cache size has been measured and shown.
  void cacheSizeShown(qint64 bytes);

private:
  void measureCacheSize(bool clearFirst);
  void showCacheSize(qint64 bytes);

  QPushButton* mResertWarningsBtn = nullptr;
  QLabel* mPDFCacheSizeFld = nullptr;
  QPushButton* mClearCacheBtn = nullptr;
  QFutureWatcher<qint64> mSizeWatcher;
};
