/*
 * Handles the use-selection-for-find action itself by putting the selected text on the find
 * clipboard, and passes other find actions on as a signal.
 */
#include "preview/PdfFindRouting.h"

#include <QClipboard>
#include <QGuiApplication>

void PdfFindRouting::customPerformFindPanelAction(int tag) {
  if (tag != kUseSelectionForFindTag) {
    emit findPanelActionRequested(tag);
    return;
  }
  const QString text = selectedText();
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text, QClipboard::FindBuffer);
  emit findStringChosen(text);
}

bool PdfFindRouting::validateFindPanelAction(int tag) const {
  // Other actions are enabled only while something is connected to the signal that passes them on.
  return tag == kUseSelectionForFindTag ? !selectedText().isEmpty()
                                        : receivers(SIGNAL(findPanelActionRequested(int))) > 0;
}
