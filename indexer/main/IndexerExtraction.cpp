// The extraction queue's wiring: what it asks of the query service and of "Config".
#include "service/ClientRegistry.h"
#include "service/DocumentCommands.h"
#include "main/Indexer.h"

ExtractionQueueHooks Indexer::ExtractionHooks() {
  ExtractionQueueHooks hooks;
  hooks.writeConfig = [this] { WriteConfigFile(true); };
  hooks.putClientReply = [this](QuorvalCommandReceiver* receiver, XMLTree reply) {
    mService.Clients().PutClientReply(receiver, std::move(reply));
  };
  hooks.answerWithoutText = [this](int32_t tag, const std::string& pathUtf8,
                                   QuorvalCommandReceiver* receiver) {
    mService.Documents().AnswerContentWithoutText(tag, pathUtf8, receiver);
  };
  return hooks;
}
