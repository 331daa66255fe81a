/*
 * Widens or narrows the last visible header section to take the width the other visible sections
 * leave.
 */
#include "ColumnRefit.h"

#include <QHeaderView>

void SizeLastSectionToFit(QHeaderView* header, int viewportWidth) {
  const int count = header->count();
  if (count == 0) return;
  int last = count - 1;
  while (last > 0 && header->isSectionHidden(last)) --last;
  int used = 0;
  for (int i = 0; i < count; ++i)
    if (i != last && !header->isSectionHidden(i)) used += header->sectionSize(i);
  const int width = viewportWidth - used;
  // With 300 pixels and 220 used, the section gets 80, provided the minimum is smaller.
  if (width > header->minimumSectionSize()) header->resizeSection(last, width);
}
