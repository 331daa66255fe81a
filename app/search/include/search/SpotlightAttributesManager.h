// SpotlightAttributesManager: the catalogue of the metadata ("Spotlight") attributes that
// documents here can carry, with display name, description and value type, plus the
// attributes the user declared ("customSpotlightAttributes"); and, per criterion row, the
// row's attribute menu and the chooser in which the user picks, activates or declares
// attributes. The catalogue is built on first use and kept for the process's life; the
// merged copy is rebuilt after the declarations change. Main thread only.
#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

struct SpotlightAttribute {
  QString name;
  QString description;
  int type = 0;  // the value type identifier, 0 when unknown
};
using SpotlightAttributeCatalogue = QMap<QString, SpotlightAttribute>;

class SpotlightAttributesManager : public QObject {
  Q_OBJECT
public:
  // The value type identifiers the application tells apart.
  enum TypeID : int { kStringType = 7, kBooleanType = 21, kNumberType = 22, kDateType = 42 };

  // ---- The process-wide catalogue
  static const SpotlightAttributeCatalogue& GetAllSpotlightAttributes();
  static QString GetDisplayNameForSpotlightAttribute(const QString& key);
  static QString GetDescriptionForSpotlightAttribute(const QString& key);
  static int GetTypeIDForSpotlightAttribute(const QString& key);
  // The attributes files with that extension can carry (nothing for an unknown one); with
  // `filterEmptyName`, attributes without name or description are left out.
  static SpotlightAttributeCatalogue GetSpotlightAttributesForFilenameExtension(const QString& extension,
                                                                                bool filterEmptyName);
  // Appends the keys of a content type and of the types it conforms to, each once.
  static void CollectSpotlightAttributesForUTI(const QString& type, QStringList* keys);
  static bool declareAestheticScore();
  static void setDeclareAestheticScore(bool declare);
  // Declares (or replaces) an attribute; stored in "customSpotlightAttributes".
  static void declareAttribute(const QString& key, const SpotlightAttribute& attribute);
  // Forgets every declaration (the registered default again).
  static void resetDeclaredAttributes();
  // The name shown for a key: its name, or the key when it has none and keys are shown.
  static QString titleForKey(const QString& key, bool showKeys);
  // The type's label in the chooser ("Date", "Number", "String", "Boolean", "?").
  static QString typeLabel(int type);

  // ---- One criterion row's menu and chooser
  explicit SpotlightAttributesManager(QStringList* activeSpotlightAttributes, QObject* parent = nullptr);
  // Item types offered in the chooser: their kind names and extensions.
  struct FileKind {
    QString fileKind;
    QStringList filenameExtensions;
  };
  void setFilenameExtensionsForFileKinds(std::vector<FileKind> kinds) { mFileKinds = std::move(kinds); }
  // Rebuilds the menu: every item but the last two goes, then one item per active key.
  void updateSpotlightAttributePopup(QComboBox* menu, const QString& key);
  QString getSelectedAttributeInPopup(const QComboBox* menu) const;
  // The chooser's rows for a search text: extensions collect their attributes, otherwise
  // the text filters the catalogue by name, description (and key when shown); sorted.
  static std::vector<std::pair<QString, SpotlightAttribute>> filteredAttributes(const QString& text, bool showKeys);
  // Opens the chooser on `parent`; `attributeChosen` follows its confirmation.
  void manageSpotlightAttributesSheetFromWindow(QWidget* parent);
  QDialog* sheet() const { return mSheet; }
  // The chooser's actions (also what its buttons do).
  void spotlightAttributesFilter();
  void spotlightAttributesOK();
  void spotlightAttributesCancel();
  // The add-attribute sheet: shown on the chooser; OK declares (a beep without a key);
  // Reset forgets every declaration.
  void addAttribute();
  QDialog* addSheet() const { return mAddSheet; }
  bool addAttributeOK();
  void addAttributeCancel();
  void addAttributeReset();
  // The Space key over the table: the selected rows take the opposite of the first one's state.
  void toggleSelectedRows();
  QStringList activeSpotlightAttributesEditedCopy() const { return mEditedCopy; }
  void setKeyActiveInEditedCopy(const QString& key, bool active);

signals:
  // The chooser was confirmed: the chosen key (empty for none).
  void attributeChosen(const QString& key);

private:
  void reloadTable();

  QStringList* mActive;
  QStringList mEditedCopy;
  std::vector<FileKind> mFileKinds;
  std::vector<std::pair<QString, SpotlightAttribute>> mFiltered;
  QString mSpotlightPopupLastRepresentedObject;
  QDialog* mSheet = nullptr;
  QTableWidget* mTable = nullptr;
  QLineEdit* mSearchField = nullptr;
  QComboBox* mFileTypeMenu = nullptr;
  QCheckBox* mShowKeys = nullptr;
  QDialog* mAddSheet = nullptr;
  QLineEdit* mAddName = nullptr;
  QLineEdit* mAddKey = nullptr;
  QLineEdit* mAddDescription = nullptr;
  QComboBox* mAddType = nullptr;
};
