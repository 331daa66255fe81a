// The last-column refit shared by MoreTableView and MoreOutlineView.
#pragma once

class QHeaderView;

// Makes the last visible section fill what the other sections leave of `viewportWidth`.
void SizeLastSectionToFit(QHeaderView* header, int viewportWidth);
