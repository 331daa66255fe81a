// ContentReceiver: what receives the document contents that a search tab reads from its
// engine search (the preview and the info pane). Each receiver acts only on the tag of its
// own last content request and ignores every other call. Main thread only.
#pragma once

#include <QString>
#include <cstdint>

class ContentReceiver {
public:
  virtual ~ContentReceiver() = default;
  // The display name comes tenth here, although the engine returns it fourth.
  virtual void receivedContentForPath(const QString& path, int64_t sourceID, uint64_t documentID,
                                      const QString& text, const QString& title, const QString& people,
                                      const QString& keywords, const QString& otherMetadata,
                                      const QString& spotlightMetadata, const QString& displayName,
                                      const QString& tags, uint32_t tag) = 0;
};
