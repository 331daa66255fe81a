/*
 * Passes the content of one match from the search engine to the registered receivers, in the order
 * they were added; the list keeps plain pointers and deletes none of them.
 */
#include "search/ContentReceivers.h"

#include <QString>
#include <algorithm>

#include "search/ContentReceiver.h"
#include "searchcenter/QVSearchCenterEngine.h"

// Null is ignored, but a receiver added twice is called twice, and each remove drops one entry.
void ContentReceivers::add(ContentReceiver* receiver) {
  if (receiver) mReceivers.push_back(receiver);
}

void ContentReceivers::remove(ContentReceiver* receiver) {
  auto it = std::find(mReceivers.begin(), mReceivers.end(), receiver);
  if (it != mReceivers.end()) mReceivers.erase(it);
}

void ContentReceivers::deliver(QVSearchRef search) {
  uint32_t tag = 0;
  int32_t sourceID = 0;
  uint64_t documentID = 0;
  const char *path = nullptr, *text = nullptr, *title = nullptr, *displayName = nullptr, *people = nullptr,
             *keywords = nullptr, *other = nullptr, *spotlight = nullptr, *tags = nullptr;
  if (!QVGetMatchContent(search, &tag, &sourceID, &documentID, &path, &text, &title, &displayName, &people, &keywords,
                         &other, &spotlight, &tags))
    return;
  // A null field becomes an empty string. fromUtf8 copies the bytes, so the receivers get strings
  // that do not depend on the engine's buffers.
  auto str = [](const char* utf8) { return QString::fromUtf8(utf8 ? utf8 : ""); };
  const QString sPath = str(path), sText = str(text), sTitle = str(title), sDisplayName = str(displayName),
                sPeople = str(people), sKeywords = str(keywords), sOther = str(other), sSpotlight = str(spotlight),
                sTags = str(tags);
  // A receiver may unregister while it handles the content: the count is read each time.
  for (size_t i = 0; i < mReceivers.size(); ++i)
    mReceivers[i]->receivedContentForPath(sPath, int64_t(sourceID), documentID, sText, sTitle, sPeople, sKeywords,
                                          sOther, sSpotlight, sDisplayName, sTags, tag);
}
