// ContentReceivers: the content receivers of one tab's search, sent every document content
// the engine returns, in registration order. It does not own them; a receiver unregisters
// before it goes. Owned by the tab's TabSearch. Main thread only.
#pragma once

#include <vector>

#include "searchcenter/QVTypes.h"

class ContentReceiver;

class ContentReceivers {
public:
  void add(ContentReceiver* receiver);
  void remove(ContentReceiver* receiver);
  // Hands a document content of `search`, if one came, to every receiver.
  void deliver(QVSearchRef search);

private:
  std::vector<ContentReceiver*> mReceivers;
};
