// MatchesColumnChooser: which columns the multi-column result table shows. The user picks
// them in the header's context menu (one check item per column); each choice is stored as a
// boolean under "Table <autosave name> column <identifier> hidden". On top of the user's
// choice the relevance column hides while the results are not ranked, and the excerpt
// column while the results have neither excerpts nor metadata attributes; asking for the
// excerpt column then explains that no index stores document texts. Main thread only.
#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QTableView;

class MatchesColumnChooser : public QObject {
  Q_OBJECT
public:
  static constexpr const char* kAutosaveName = "SearchResults";

  explicit MatchesColumnChooser(QTableView* table);

  // The stored key of a column's hidden state.
  static QString hiddenKey(const QString& identifier);
  // Whether the user hid the column (by its MatchesModel::Column).
  static bool userHidden(int column);

  // Shows or hides one column (a menu item's tag is the column).
  void customizeColumns(int column);
  // The columns shown for the current results.
  void updateColumnVisibility(bool resultsAreRanked, bool excerptsOrAttributesCanBeRequested);
  // The check items of the columns (checked: shown), built anew for each showing.
  QMenu* columnsMenu(QWidget* parent);

signals:
  // The user showed or hid a column.
  void columnsCustomized();

private:
  QTableView* mTable;
  bool mResultsAreRanked = true;
  bool mExcerptsOrAttributes = true;
};
