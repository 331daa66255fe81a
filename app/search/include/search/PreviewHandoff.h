// PreviewHandoff: hands a search tab's selected result rows to its preview. A selection
// change asks for a refresh after 0.25 s; only the last of several quick requests acts, once,
// 0.25 s after it, with the rows selected then. Rows equal to those last handed over change
// nothing, and while the preview pane is hidden no refresh is asked for (the rows last shown
// are kept). An empty set is handed whenever the results are re-sorted or renewed, so that the
// next selection always reaches the preview. Owned by its tab; main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>

class ResultPreview;
class SearchTab;

class PreviewHandoff : public QObject {
  Q_OBJECT
public:
  // The fixed delay of a delayed refresh, whatever positive delay is asked for.
  static constexpr int kDelayMs = 250;

  explicit PreviewHandoff(SearchTab* tab);

  // The preview that receives the rows (not owned; null detaches it).
  void setPreview(ResultPreview* preview) { mPreview = preview; }
  ResultPreview* preview() const { return mPreview; }

  // A refresh with the rows selected when it acts: after kDelayMs for a positive delay, at
  // once for 0 (unless a delayed one is pending, which then acts in its place).
  void updatePreviewAfterDelay(double seconds);
  // Hands `rows` over unless they are the rows last handed over.
  void updatePreviewForRows(const QList<int>& rows);
  // The rows last handed over (nullopt before the first hand-off).
  const std::optional<QList<int>>& previewedRows() const { return mPreviewedRows; }
  // A delayed refresh waits to act.
  bool refreshPending() const { return mDelay.isActive(); }
  // Refresh requests made while the preview showed.
  int requestCount() const { return mUpdateCount; }

signals:
  // The rows went to the preview.
  void rowsHandedOver(const QList<int>& rows);

private:
  void delayedUpdatePreview();

  SearchTab* mTab;
  ResultPreview* mPreview = nullptr;
  QTimer mDelay;
  int mUpdateCount = 0;
  std::optional<QList<int>> mPreviewedRows;
};
