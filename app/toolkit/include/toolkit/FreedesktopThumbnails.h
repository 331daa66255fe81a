// FreedesktopThumbnails: the desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails),
// laid out as every desktop reads it: one folder per size ("normal" 128,
// "large" 256, "x-large" 512, "xx-large" 1024 pixels), each entry a PNG named by the MD5 of
// the file's URI that carries the URI ("Thumb::URI") and the file's modification time in
// seconds ("Thumb::MTime"); an entry counts only while both still match the file.
// Entries are written owner-only (0600, folders 0700) through a temporary file renamed into
// place, so another program never reads half a PNG.
// Any thread; read and write touch the disk, so never on the main thread.
#pragma once

#include <QImage>
#include <QString>

namespace FreedesktopThumbnails {
// The size folder a thumbnail of `side` pixels belongs in: the smallest that holds it.
QString folderForSide(int side);
// The pixel size of a size folder (128 for "normal"…); 0 for an unknown name.
int folderSide(const QString& folder);
// The entry of `path` in `folder`, whether or not it exists.
QString entryPath(const QString& path, const QString& folder);
// A valid entry of at least `side` pixels scaled to at most `side`; null when there is none.
QImage read(const QString& path, int side);
// Stores `image` (made for a `side`-pixel request) as the entry of `path` in the folder of
// that side, scaled down to the folder's size; false when nothing was written.
bool write(const QString& path, const QImage& image, int side);
}  // namespace FreedesktopThumbnails
