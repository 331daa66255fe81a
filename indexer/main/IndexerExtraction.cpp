// The extraction queue's wiring: what it asks of the query service and of "Config".
#include "ClientRegistry.h"
#include "DocumentCommands.h"
#include "Indexer.h"

ExtractionQueueHooks Indexer::ExtractionHooks() {
  ExtractionQueueHooks hooks;
  hooks.writeConfig = [this] { WriteConfigFile(true); };
  hooks.putClientReply = [this](QuorvalCommandReceiver* receiver, mxml_node_t* reply) {
    mService.Clients().PutClientReply(receiver, reply);
  };
  hooks.answerWithoutText = [this](int32_t tag, const std::string& pathUtf8,
                                   QuorvalCommandReceiver* receiver) {
    mService.Documents().AnswerContentWithoutText(tag, pathUtf8, receiver);
  };
  return hooks;
}
