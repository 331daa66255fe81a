#include "preview/HighlightsExport.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextDocument>

#include "preview/MoreTextView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewKinds.h"
#include "preview/PreviewPane.h"
#include "preview/TextExport.h"
#include "preview/TextHitHighlighter.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }

bool IsWebPageName(const QString& path) {
  const QString extension = PreviewKinds::extensionOf(path);
  return extension == "html" || extension == "htm";
}
}  // namespace

HighlightsExport::HighlightsExport(PreviewPane* pane, PreviewHits* hits, QObject* parent)
    : QObject(parent), mPane(pane), mHits(hits) {}

QString HighlightsExport::pathExtensionForExportDocumentAtPath(const QString& path) const {
  // The text viewer writes rich text (the PDF and web viewers give "pdf" and "html" here).
  if (mPane && mPane->page() == PreviewPane::kText) return QStringLiteral("rtf");
  if (mPane && mPane->page() == PreviewPane::kPDF) return QStringLiteral("pdf");
  return PreviewKinds::extensionOf(path);
}

void HighlightsExport::exportDocumentWithHighlights(const QString& shownPath) {
  if (shownPath.isEmpty() || !mPane) return;
  const QString extension = pathExtensionForExportDocumentAtPath(shownPath);
  const QFileInfo shown(shownPath);
  QString name = shown.fileName();
  // Only an extension that is exactly the export's is kept as it is: report.RTF becomes report.RTF.rtf.
  if (!extension.isEmpty() && shown.suffix() != extension) name += u'.' + extension;
  auto* dialog = new QFileDialog(mPane->window(), Tr("Export with Highlights"));
  dialog->setObjectName("exportWithHighlightsDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setOption(QFileDialog::DontUseNativeDialog);  // the same dialog everywhere, and readable by tests
  if (shown.dir().exists()) dialog->setDirectory(shown.dir());
  const QString richText = Tr("Rich Text (*.rtf)"), webPage = Tr("Web Page (*.html *.htm)");
  dialog->setNameFilters({richText, webPage, Tr("All Files (*)")});
  dialog->selectFile(name);
  // Choosing the other kind of file gives the proposed name that kind's extension.
  connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, richText, webPage, shown](const QString& filter) {
    if (filter != richText && filter != webPage) return;
    dialog->selectFile(shown.fileName() + (filter == webPage ? QStringLiteral(".html") : QStringLiteral(".rtf")));
  });
  dialog->setAccessibleName(Tr("Export with Highlights"));
  // Window-modal and answered by a signal: the window goes on drawing while it is open.
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
    // The PDF copy is written off the main thread.
    if (mPane && mPane->page() == PreviewPane::kPDF)
      exportDocumentWithHighlightsToFile(path);
    else
      exportDocumentWithHighlightsToPath(path);
  });
  dialog->open();
}

bool HighlightsExport::exportDocumentWithHighlightsToPath(const QString& path) {
  if (!mPane || mPane->page() != PreviewPane::kText || path.isEmpty()) return false;
  const std::unique_ptr<QTextDocument> copy =
      TextExport::documentWithHighlights(*mPane->textView()->document(), mHits->textHighlighter()->occurrences());
  return TextExport::writeAtomically(path, IsWebPageName(path) ? TextExport::html(*copy) : TextExport::rtf(*copy));
}

QFuture<bool> HighlightsExport::exportDocumentWithHighlightsToFile(const QString& path) const {
  if (!mPane || mPane->page() != PreviewPane::kPDF) return QtFuture::makeReadyFuture(false);
  return mHits->pdfHighlighter()->exportWithHighlights(path);
}
