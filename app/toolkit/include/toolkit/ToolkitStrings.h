// The strings tables of the toolkit: one tiny struct per table, so that every user-visible
// text is QCoreApplication::translate(<table>, <English text>) and lupdate sees it.
// `LocalizableTr` is the application's default table ("OK", "Cancel", "Select", "N/A").
#pragma once

#include <QCoreApplication>

struct LocalizableTr {
  Q_DECLARE_TR_FUNCTIONS(Localizable)
};
struct FilesTableTr {
  Q_DECLARE_TR_FUNCTIONS(FilesTable)
};
struct FileSizesTr {
  Q_DECLARE_TR_FUNCTIONS(FileSizes)
};
struct DurationsTr {
  Q_DECLARE_TR_FUNCTIONS(Durations)
};
struct TagsTokenFieldTr {
  Q_DECLARE_TR_FUNCTIONS(TagsTokenField)
};
struct SearchCenterControllerTr {
  Q_DECLARE_TR_FUNCTIONS(SearchCenterController)
};
struct QuickLookThumbnailSheetTr {
  Q_DECLARE_TR_FUNCTIONS(QuickLookThumbnailSheet)
};
