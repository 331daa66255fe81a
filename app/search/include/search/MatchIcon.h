// MatchIcon: the picture of a result: the icon of its file type (the folder icon for a
// folder whose name says no type) with the colour badges of its tags. Rows draw it at 16 or
// 32 points, thumbnails larger. Main thread only (pictures are cached by type, size and
// badges for the process's life).
#pragma once

#include <QList>
#include <QPixmap>

struct MatchInfos;

namespace MatchIcon {
// The badge colours of the result's tags; desktop tags carry no colour, so a tag without one
// takes the colour the tag list gives its name.
QList<int> badgeColors(const MatchInfos& infos);
// The icon at `side` points with its badges: 10-point badges over 32 points, 8 over 16, and
// in proportion over larger thumbnails.
QPixmap forMatch(const MatchInfos& infos, int side);
}  // namespace MatchIcon
