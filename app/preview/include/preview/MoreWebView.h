// MoreWebView: the web viewer of the preview. It shows a local HTML file in a page of its own
// (no history of the previous document), with the page's scripts off and remote content not
// loaded until the user asks for it (loadRemoteContent). On top of the web view: zoom in
// steps, a pinch that zooms one step per 20 %, back and forward, find, printing with 6 mm
// margins, the page text taken from the document tree, and the shown page with its highlight
// elements saved as an HTML file. Scripts of the preview itself run in a world of their own
// (runPreviewScript). Its pages use one off-the-record profile, made at the first web
// preview. Accessible name "Web Preview". Owned by its parent widget; main thread only.
#pragma once

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>

class QPrinter;
class QWebEngineProfile;
class RemoteContentBlocker;

class MoreWebView : public QWebEngineView {
  Q_OBJECT
public:
  // Print margins: 6 mm on every side.
  static constexpr double kPrintMarginPoints = 17.00787401574803;
  // One zoom step per this much pinch.
  static constexpr double kPinchStep = 1.2;

  explicit MoreWebView(QWidget* parent = nullptr);
  ~MoreWebView() override;

  // The profile of every preview page: off the record (nothing kept on disk), made on first use.
  static QWebEngineProfile* previewProfile();

  // Shows `path` in a fresh page.
  // A fresh page loading `url` (a remote one is refused until the user asks for remote content).
  void loadURL(const QUrl& url);
  void loadLocalFile(const QString& path);
  // Forgets the shown document (an empty page).
  void clear();
  // The page shown; null once the application is quitting. (The view's own page() would
  // make a page of WebEngine's default profile when there is none.)
  QWebEnginePage* shownPage() const { return mPage; }
  // Some remote content of the shown page was not loaded.
  bool remoteContentWasBlocked() const { return mRemoteBlocked; }
  // Allows the shown page its remote content and loads it again.
  void loadRemoteContent();
  bool remoteContentAllowed() const;

  bool canZoomIn() const;
  bool canZoomOut() const;
  void zoomIn();
  void zoomOut();
  void zoomActualSize();
  // A pinch: `scale` is the running scale of the gesture (1.0 at its start), `magnification`
  // the change just made. Answers the zoom steps to take (+1 in, -1 out, 0 none) and updates
  // the scale (kept at 0.1 or more).
  static int pinchZoomSteps(double& scale, double magnification, bool canZoomIn, bool canZoomOut);

  // Segment 0 goes back, any other forward.
  void goBackForward(int segment);

  // Finds `text` in the page (the next match; backwards with `backwards`).
  void findString(const QString& text, bool backwards);
  bool canUseSelectionForFind() const { return mPage && mPage->hasSelection(); }
  // The selected text becomes the search string (searchStringChosen); nothing without a selection.
  void useSelectionForFind();

  // Asks for a printer and prints the page on it.
  void printDocument();
  // Prints the page on `printer` with 6 mm margins, then gives the printer its own margins
  // back; `printer` must outlive printFinished.
  void printTo(QPrinter* printer);

  // The page text, as textReady.
  void requestText();
  // Writes the shown page with its highlight elements to `path` ("<!DOCTYPE html>", one UTF-8
  // character set declaration), then exportFinished.
  void exportDocumentWithHighlights(const QString& path);

  // Runs `script` in the preview's own script world; `done` gets its answer unless the
  // page changed meanwhile.
  void runPreviewScript(const QString& script, const std::function<void(const QVariant&)>& done = {});

signals:
  void remoteContentBlocked();
  void textReady(const QString& text);
  void searchStringChosen(const QString& text);
  void exportFinished(const QString& path, bool ok);
  // The shown page scrolled or changed size (in page pixels).
  void scrollPositionChanged(const QPointF& position);
  void contentsSizeChanged(const QSizeF& size);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void replacePage();
  void releasePage();
  void stepZoom(int direction);

  QPointer<QWebEnginePage> mPage;  // the shown page (the view's own, parented to it)
  QPointer<RemoteContentBlocker> mBlocker;  // the shown page's
  bool mRemoteBlocked = false;
  double mMagnificationGestureScaleFactor = 1.0;
  bool mDestroying = false;
};
