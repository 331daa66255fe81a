// PdfFindRouting: the find commands of the window's Find menu for a PDF viewer, by their tags.
// "Use Selection for Find" (tag 7) is the viewer's own: with a selection its text becomes the
// find string (findStringChosen); the others go to the window (findPanelActionRequested). The
// viewer selects no text, so tag 7 has nothing to take and is disabled. Main thread only.
#pragma once

#include <QObject>
#include <QString>

class PdfFindRouting : public QObject {
  Q_OBJECT
public:
  static constexpr int kUseSelectionForFindTag = 7;

  using QObject::QObject;

  void customPerformFindPanelAction(int tag);
  bool validateFindPanelAction(int tag) const;
  QString selectedText() const { return {}; }

signals:
  void findStringChosen(const QString& text);
  void findPanelActionRequested(int tag);
};
