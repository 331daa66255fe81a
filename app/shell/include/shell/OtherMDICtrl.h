// OtherMDICtrl: the extractor options dialog, which tells the crawler which of its own
// extractors to try before the system's metadata layer (Word documents, web pages, mail,
// plain text, PDF). The choices live in the shared domain "com.hvnsoft.QuorvalShared", where
// the crawler reads them; values that earlier versions kept in the application's own domain,
// or in the other edition's, are moved there first. Created, run and released in run().
// Main thread only.
#pragma once

#include <QDialog>
#include <optional>

#include "bedrock/CPropertyList.h"

class QCheckBox;
class QLabel;

class OtherMDICtrl : public QDialog {
  Q_OBJECT
public:
  // Runs the dialog modally; OK writes the choices.
  static void run();

  // The shared value of `key`, moved first from the application's domain, else from the
  // other edition's, when one of them holds it (the move stays even when the value is of
  // another kind). A value that is not of `kind` counts as absent: `defaultValue` then.
  static std::optional<CPropertyList> mutableCopySharedUserDefaultObjectForKey(
      const QString& key, CPropertyList::Kind kind, const std::optional<CPropertyList>& defaultValue = std::nullopt);

  explicit OtherMDICtrl(QWidget* parent = nullptr);
  // Sets the boxes from the shared domain (with the moves above).
  void load();
  // Writes the boxes to the shared domain, then saves the two application domains that
  // may have lost keys to it.
  void save();

  QCheckBox* preferAntiwordBox() const { return mPreferAntiwordChk; }
  QCheckBox* preferGumboBox() const { return mPreferGumboChk; }
  QCheckBox* preferMailCoreBox() const { return mPreferMailCoreChk; }
  QCheckBox* preferBuiltinTextBox() const { return mPreferBuiltinTextChk; }
  QCheckBox* preferXpdfBox() const { return mPreferXpdfChk; }

private:
  // The disabled importers are kept as read: Linux has no importer to list or choose.
  std::optional<CPropertyList> mDisabledImporters;
  QCheckBox* mPreferAntiwordChk;
  QCheckBox* mPreferGumboChk;
  QCheckBox* mPreferMailCoreChk;
  QCheckBox* mPreferBuiltinTextChk;
  QCheckBox* mPreferXpdfChk;
  QLabel* mNoteField;
};
