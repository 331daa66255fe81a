// IndexStorageOptions: what an index stores besides its words, on the Status tab of its
// settings pane: a copy of the documents' texts, a copy of the documents themselves (each
// shown with the size it takes), and the encryption of the index with its password. A change
// rebuilds the index once the user agrees (removing a copy only restarts it). Owned by the
// pane; main thread only.
#pragma once

#include <QObject>
#include <QString>

#include "searchcenter/QVTypes.h"

class IndexPaneContext;
class QWidget;
struct IndexHandles;
struct SettingsCollectionView;

class IndexStorageOptions : public QObject {
  Q_OBJECT
public:
  // The widgets and the context must outlive the options.
  IndexStorageOptions(const SettingsCollectionView& ui, const IndexPaneContext& context, QObject* parent = nullptr);

  // Shows what the index stores now, with the sizes of the last progress record. Throws
  // HierarchicalException when the index went away.
  void showStored(const IndexHandles& h, const QVIndexingProgress& progress);

  void changeStoreContents();
  void changeStoreRawFiles();
  void changeEncryptData();

  // Encryption password entry (replaced by tests): answers false when cancelled.
  using PasswordPrompt = bool (*)(QWidget* parent, QString* password, QString* verify);
  static void setPasswordPromptForTesting(PasswordPrompt prompt);

private:
  // Asks before a stored copy is added (`ticked`) or removed: the texts with `contents`, else
  // the documents.
  bool askStoredChange(bool ticked, bool contents);

  const SettingsCollectionView& mUi;
  const IndexPaneContext& mContext;
  QString mStoreContentsChkTitle, mStoreRawFilesChkTitle;
};
