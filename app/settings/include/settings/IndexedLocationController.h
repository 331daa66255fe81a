// IndexedLocationController: the editor of what one index covers (predefined locations and
// custom folders with their skipped subfolders, item types and invisible-item rules), its
// blacklist and its troublesome files. Hosted by the Files preference pane for the local
// index and by an index's settings pane; the host loads a collection, applies the edits into
// the collection settings and commits them itself (QVSetCollectionSettings).
// Main thread only; engine answers arrive through the shell's idle pump.
#pragma once

#include <QObject>
#include <QString>

#include "searchcenter/QVTypes.h"

class QWidget;

class IndexedLocationController : public QObject {
  Q_OBJECT
public:
  explicit IndexedLocationController(QObject* parent = nullptr);
  ~IndexedLocationController() override;

  // The editor's view (owned by the controller until the host reparents it).
  QWidget* view() const;

  // Starts reading the collection settings; infos is null for the local index.
  void loadCollection(QVCollectionRef collection, const QVSourceInfos* infos);
  // The collection settings have arrived.
  bool loaded() const;
  // The deepest folder holding every enabled location ("/" for none).
  QString commonIndexedFoldersAncestor() const;
  // Writes the edits into the collection settings; the host commits them.
  void applyChangesForCollection(QVCollectionRef collection);
  void didSelectTabView();
  void didUnselectTabView() {}
  // Shows the blacklist sheet.
  void blackListOpen();
  // Stops the timer and leaves the shell's listener tables; the host calls it before it
  // deletes the controller.
  void terminateAndRelease();
};
