// FileSizeFormatter: byte counts as sizes with decimal units (1 kB = 1000 bytes), through
// the strings table "FileSizes": below 1 kB whole bytes ("999 B"); from 1 kB on one decimal
// below ten units ("1.5 kB") and whole units with digit grouping above ("25 MB"). Numbers
// round half to even, as number formatters do. One shared instance; main thread only.
#pragma once

#include <QString>
#include <cstdint>

class FileSizeFormatter {
public:
  static FileSizeFormatter& fileSizeFormatter();
  static int64_t base() { return 1000; }
  static QString stringForFileSize(uint64_t bytes);
  QString format(uint64_t bytes) const;
};
