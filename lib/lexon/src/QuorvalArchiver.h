// QuorvalArchiver: the engine's archive thread. Writes the last committed state of an index
// as one compacted file ("<path>.part" first, renamed when complete) and then tells the
// listener. Shares only the ArchiveState with the engine; the engine waits for it to end
// before it closes, so the listener and engine pointers stay valid while it runs.
#pragma once

#include "QuorvalInternal.h"

#include "bedrock/CThread.h"

class QuorvalArchiver : public CThread {
public:
  QuorvalArchiver(CThread** externalRef, CMutex* refMutex,
                  std::shared_ptr<quorval_internal::ArchiveState> state, std::string indexPath,
                  std::string archivePath, QuorvalArchiveNotificationListener* listener,
                  Quorval* engine);

protected:
  void Run() override;

private:
  std::shared_ptr<quorval_internal::ArchiveState> mState;
  std::string mIndexPath, mArchivePath;
  QuorvalArchiveNotificationListener* mListener;
  Quorval* mEngine;
};
