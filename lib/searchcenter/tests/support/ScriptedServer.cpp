/*
 * Plays the server's side of the protocol from a test's script. One thread accepts connections and
 * runs the script on them in turn, so a second peer waits until the first script ends. The static
 * steps are called from within scripts, and what they throw ends only that connection.
 */
#include "ScriptedServer.h"

#include <chrono>
#include <utility>

#include "bedrock/CDataCompressor.h"
#include "toolbelt/HierarchicalException.h"

#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

ScriptedServer::ScriptedServer(Script script) : mScript(std::move(script)) {
  // Listening starts before the thread, so Port() is valid as soon as the constructor returns.
  mPort = mListener.Listen(false, 0, 0, 4);
  mThread = std::thread([this] {
    while (!mStop) {
      std::unique_ptr<CNetConnection> peer;
      try {
        peer.reset(mListener.Accept(0));
      } catch (...) {
        // Accept throws once the destructor has closed the listener, and the thread ends here.
        return;
      }
      mConnections += 1;
      // Published so the destructor can interrupt a script blocked on this connection; cleared
      // again before the connection is closed and freed.
      mCurrent = peer.get();
      try {
        mScript(*peer);
      } catch (...) {
        // The engine hung up first: the script simply ends.
      }
      mCurrent = nullptr;
      peer->Close();
    }
  });
}

ScriptedServer::~ScriptedServer() {
  // Set first, so the loop does not go back to Accept once the interrupted script returns. The
  // join comes last, while the members the thread uses still exist.
  mStop = true;
  mListener.Interrupt();
  mListener.Close();
  if (CNetConnection* current = mCurrent.load()) {
    current->Interrupt();
    current->Close();
  }
  mThread.join();
}

void ScriptedServer::Greet(CNetConnection& c, const std::string& version) {
  std::string line;
  c.ReadLine(line, 10);
  if (line != QP::greating) throw std::runtime_error("no greeting");
  c.Write(std::string(QP::greatingAnswer) + "\n" + version + "\n");
}

XMLTree ScriptedServer::ReadDocument(CNetConnection& c) {
  std::string header;
  c.ReadLine(header, 20);
  CDataCompressor decompressor;
  return XMLHelper::ReceiveXMLFromConnection(c, 20, header, decompressor);
}

void ScriptedServer::SendDocument(CNetConnection& c, XMLTree document) {
  CDataCompressor compressor;
  XMLHelper::SendXMLToConnection(c, 20, 0, compressor, std::move(document));
}

// Documents without the command are dropped. `command` points into the returned tree, so it is
// valid only while the caller keeps that tree.
XMLTree ScriptedServer::ReadQuery(CNetConnection& c, const char* name, mxml_node_t** command) {
  for (;;) {
    XMLTree document = ReadDocument(c);
    if (!document) throw std::runtime_error("closed");
    if (mxml_node_t* found = XMLHelper::GetElement(document.get(), name)) {
      *command = found;
      return document;
    }
  }
}

void ScriptedServer::AnswerIndexInfo(CNetConnection& c, int32_t tag, int32_t loginType,
                                     const std::string& challenge) {
  // `reply` owns the root and `info` is its child, so freeing or sending the reply covers both.
  // Only the tag, login type and challenge vary; the rest is fixed, such as 12 files and version
  // 3.0.
  XMLTree reply = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQueryResult));
  mxml_node_t* info = XMLHelper::AddElement(reply.get(), QP::indexInfo);
  XMLHelper::AddInt(info, QP::tag, tag);
  XMLHelper::AddInt(info, QP::indexInfoID, 7);
  XMLHelper::AddBool(info, QP::indexInfoStoreContents, true);
  XMLHelper::AddBool(info, QP::indexInfoStoreRawFiles, false);
  XMLHelper::AddInt(info, QP::indexInfoNumberOfIndexedFiles, 12);
  XMLHelper::AddInt(info, QP::indexInfoIndexMajorVersion, 3);
  XMLHelper::AddInt(info, QP::indexInfoIndexMinorVersion, 0);
  XMLHelper::AddString(info, QP::indexInfoPathType, QP::indexInfoPathTypePosix);
  XMLHelper::AddInt(info, QP::indexInfoLoginType, loginType);
  XMLHelper::AddString(info, QP::indexInfoChallengeKey, challenge);
  SendDocument(c, std::move(reply));
}

void ScriptedServer::Linger(CNetConnection& c, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char byte;
  while (std::chrono::steady_clock::now() < end) {
    try {
      // Short reads let the deadline be checked about once a second while the peer is silent.
      c.Read(&byte, 1, 1);
    } catch (const HierarchicalException& e) {
      if (e.First().what != 1) return;  // closed, interrupted: the engine is gone
    }
  }
}
