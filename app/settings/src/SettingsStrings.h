// The strings tables of the indexed-locations editor and its tables, one tiny struct per
// table, so that every user-visible text is QCoreApplication::translate(<table>, <English>).
#pragma once

#include <QCoreApplication>

struct CollectionSettingsTr {
  Q_DECLARE_TR_FUNCTIONS(CollectionSettings)
};
struct SettingTr {
  Q_DECLARE_TR_FUNCTIONS(Setting)
};
struct HogsTableTr {
  Q_DECLARE_TR_FUNCTIONS(HogsTable)
};
struct BlacklistTableTr {
  Q_DECLARE_TR_FUNCTIONS(BlacklistTable)
};
struct IndexedLocationsTr {
  Q_DECLARE_TR_FUNCTIONS(IndexedLocations)
};
