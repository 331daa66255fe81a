// The XML stream transport over real loopback connections.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "bedrock/CDataCompressionServices.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLFragmentWriter.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// Two connected ends in one process: tests write at client and read at server. Each direction has
// its own compressor slot, which is passed along for successive documents.
struct Pair {
  CNetConnection listener;
  CNetConnection client;
  std::unique_ptr<CNetConnection> server;
  CDataCompressor sendSlot;
  CDataCompressor receiveSlot;

  Pair() {
    uint16_t port = listener.Listen(false, 0, 0, 5);
    client.Connect("localhost", port, 5);
    server.reset(listener.Accept(5));
  }
  ~Pair() {
  }

  // Reads the next header line and its document on the server side.
  mxml_node_t* Receive(int timeoutSeconds = 10) {
    std::string line;
    server->ReadLine(line, timeoutSeconds);
    EXPECT_TRUE(XMLHelper::IsXMLStreamHeaderLine(line)) << line;
    // Gives up the smart pointer: the caller has to delete the tree, and gets null for an empty
    // document.
    return XMLHelper::ReceiveXMLFromConnection(*server, timeoutSeconds, line, receiveSlot).release();
  }
};

// Runs body and returns the first level of the exception it throws, for the tests to compare
// class, what and when. A body that throws nothing is recorded as a failure and yields an empty
// level; an exception of another type passes through.
template <typename F>
HierarchicalException::Level FailureOf(F&& body) {
  try {
    body();
  } catch (const HierarchicalException& e) {
    return e.First();
  }
  ADD_FAILURE() << "no exception";
  return {};
}

mxml_node_t* SampleTree(int size) {
  mxml_node_t* root = XMLHelper::AddElement(nullptr, "CrawlerResult");
  for (int i = 0; i < size; ++i) {
    mxml_node_t* ref = XMLHelper::AddElement(root, "FileReference");
    XMLHelper::AddString(ref, "Path", "/home/user/Documents/file " + std::to_string(i) + ".txt");
    // Widened before multiplying: at 20000 entries the largest value is 19999 * 1000003 =
    // 19999059997, past the 32-bit range.
    XMLHelper::AddInt64(ref, "Size", int64_t(i) * 1000003);
    XMLHelper::AddDateTime(ref, "ModifDate", 1600000000 + i);
    XMLHelper::AddConditionalString(ref, "Tags", std::u16string(u"red\u2016\u2182\u2016blue"));
  }
  return root;
}

class StreamMethod : public ::testing::TestWithParam<int> {};

// Three documents, the first with no entries, pass over one connection, so each must be read to
// its exact end for the next header to be found.
TEST_P(StreamMethod, TreeArrivesEqual) {
  Pair pair;
  for (int size : {0, 3, 2000}) {
    mxml_node_t* tree = SampleTree(size);
    std::string expected = XMLHelper::SaveXMLText(tree, false);
    XMLHelper::SendXMLToConnection(pair.client, 60, GetParam(), pair.sendSlot, AdoptXMLTree(std::exchange(tree, nullptr)),
                                   "test extra");
    EXPECT_EQ(tree, nullptr) << "take must clear the caller's reference";
    mxml_node_t* got = pair.Receive();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(XMLHelper::SaveXMLText(got, false), expected);
    mxmlDelete(got);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, StreamMethod,
                         ::testing::Values(CDataCompressor::kNone, CDataCompressor::kBZip2,
                                           CDataCompressor::kZstd, CDataCompressor::kLZMA2),
                         [](const auto& info) {
                           return std::string(CDataCompressionServices::MethodName(info.param));
                         });

TEST(XMLStream, MethodsSwitchOnOneConnectionAndTextsSurvive) {
  Pair pair;
  const std::u16string text = u"\U0001F4C4 r\u00e9sum\u00e9 \u2016\u2182\u2016 k\uFF1Dv \u299A "
                              u"\U00020000 <&>";
  // Plain (0) and zstd (2) come round a second time after other methods, so a slot must not carry
  // anything over from the method before.
  for (int method : {3, 0, 2, 1, 2, 0}) {
    mxml_node_t* tree = XMLHelper::AddElement(nullptr, "QuorvalQuery");
    XMLHelper::AddString(tree, "Text", text);
    XMLHelper::SendXMLToConnection(pair.client, 60, method, pair.sendSlot, tree);
    ASSERT_NE(tree, nullptr) << "without take the tree stays the caller's";
    mxmlDelete(tree);
    mxml_node_t* got = pair.Receive();
    ASSERT_NE(got, nullptr);
    std::u16string back;
    EXPECT_TRUE(XMLHelper::GetString(got, "Text", back));
    EXPECT_TRUE(back == text) << "method " << method;
    mxmlDelete(got);
  }
}

TEST(XMLStream, HeaderLineRecognition) {
  // Extra text is allowed after the second length, but only behind a space, so "10x" fails. The
  // prefix is case-sensitive, a sign is refused, and 99999999999999999999 has 20 digits, more than
  // an unsigned 64-bit number can hold (18446744073709551615).
  struct Case {
    const char* line;
    bool header;
  } cases[] = {{"", false},
               {"hello", false},
               {"Hello Quorval FileCrawler", false},
               {"QVXML/1 0 10 10", true},
               {"QVXML/1 2 5 100 some extra text", true},
               {"QVXML/1 0 10", false},
               {"QVXML/1 0 -1 10", false},
               {"QVXML/1 0 10 10x", false},
               {"qvxml/1 0 10 10", false},
               {"QVXML/1 0 99999999999999999999 10", false}};
  for (const Case& c : cases) EXPECT_EQ(XMLHelper::IsXMLStreamHeaderLine(c.line), c.header) << c.line;
}

TEST(XMLStream, MissingBodyTimesOut) {
  Pair pair;
  // Announces 100 bytes and sends 3 while the connection stays open, so only the 1 second wait can
  // end the read. The failure is of the network class, not the XML class: the body was missing,
  // not rejected.
  pair.client.Write(std::string("QVXML/1 0 100 100\n<R>"));
  std::string line;
  pair.server->ReadLine(line, 5);
  auto level = FailureOf([&] {
    XMLHelper::ReceiveXMLFromConnection(*pair.server, 1, line, pair.receiveSlot).release();
  });
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  EXPECT_EQ(level.what, 1);
}

// A body that cannot be taken is refused with "XMLh" what 2, and the connection still closes
// cleanly on both sides.
TEST(XMLStream, RefusedBodies) {
  std::string zstdBody = CDataCompressionServices::Compress(CDataCompressor::kZstd,
                                                            "<R><A>some text here</A></R>");
  std::string damaged = zstdBody;
  // Flips one bit in the middle and keeps the size, so the announced length is still true and the
  // damage can show only once the body is unpacked.
  damaged[damaged.size() / 2] ^= 0x40;
  std::string raw = "<R><A>1</A>";
  // The sample is 28 bytes long; wrongLength announces 20 for it. In oversized the 300000000 bytes
  // are not sent, so the header line alone must cause the refusal. The body of
  // oversizedUncompressed is complete, but its claimed XML length is too large. notXML has correct
  // lengths and leaves its root open, and lengthsDisagree breaks the rule that an uncompressed
  // body is as long as its XML (4 against 5).
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"damagedCompressed", "QVXML/1 2 " + std::to_string(damaged.size()) + " 28\n" + damaged},
      {"wrongLength", "QVXML/1 2 " + std::to_string(zstdBody.size()) + " 20\n" + zstdBody},
      {"oversized", "QVXML/1 0 300000000 300000000\n<R/>"},
      {"oversizedUncompressed", "QVXML/1 2 10 999999999999\n0123456789"},
      {"unknownMethod", "QVXML/1 7 4 4\n<R/>"},
      {"notXML", "QVXML/1 0 " + std::to_string(raw.size()) + " " + std::to_string(raw.size()) +
                     "\n" + raw},
      {"lengthsDisagree", "QVXML/1 0 4 5\n<R/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair;
    pair.client.Write(c.bytes);
    std::string line;
    pair.server->ReadLine(line, 5);
    EXPECT_TRUE(XMLHelper::IsXMLStreamHeaderLine(line));
    auto level = FailureOf([&] {
      XMLHelper::ReceiveXMLFromConnection(*pair.server, 5, line, pair.receiveSlot).release();
    });
    EXPECT_EQ(level.classCode, XMLErrors::kClass);
    EXPECT_EQ(level.what, 2);
    pair.server->Close();
    pair.client.Close();
    EXPECT_FALSE(pair.server->IsOpen());
  }
}

// The limits of a kind of peer: what goes over them is refused before any tree is built, a
// body that would inflate past them while it is inflated; what stays within them arrives.
TEST(XMLStream, ReceiveLimitsRefuseWhatGoesOverThem) {
  // At most 1048576 bytes and 1000 tags. Opening and closing tags count separately and an empty
  // element counts once: 600 + 2 = 602 passes, 1000 + 2 = 1002 does not. The large text is 1048576
  // + 10 + 7 = 1048593 bytes, just 17 over.
  const XMLHelper::ReceiveLimits limits{1 << 20, 1000};
  std::string elements = "<R>";
  for (int i = 0; i < 600; ++i) elements += "<b/>";  // 602 tags
  elements += "</R>";
  std::string many = "<R>";
  for (int i = 0; i < 1000; ++i) many += "<b/>";  // 1002 tags
  many += "</R>";
  std::string large = "<R>" + std::string((1 << 20) + 10, 'x') + "</R>";
  const std::string largeBZ2 = CDataCompressionServices::Compress(CDataCompressor::kBZip2, large);
  const std::string largeXZ = CDataCompressionServices::Compress(CDataCompressor::kLZMA2, large);
  const std::string manyZstd = CDataCompressionServices::Compress(CDataCompressor::kZstd, many);
  auto header = [](int method, size_t body, size_t xml) {
    return "QVXML/1 " + std::to_string(method) + " " + std::to_string(body) + " " +
           std::to_string(xml) + "\n";
  };
  struct Case {
    const char* name;
    std::string bytes;
    // The expected code shows which check refused: 2 for an announced length over a bound, 4 for a
    // body that inflates past its announced length, 7 for too many tags.
    int when;  // 0: arrives
  } cases[] = {
      {"withinBounds", header(0, elements.size(), elements.size()) + elements, 0},
      {"tooManyTags", header(0, many.size(), many.size()) + many, 7},
      {"tooManyTagsCompressed", header(2, manyZstd.size(), many.size()) + manyZstd, 7},
      {"announcedTooLong", header(1, largeBZ2.size(), large.size()) + largeBZ2, 2},
      // Announced within the bound, inflating past it: cut off there.
      {"inflatesPastAnnouncement", header(3, largeXZ.size(), 1000) + largeXZ, 4},
      {"bodyTooLong", header(0, (1 << 20) + 100000, 10) + "<R/>", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair;
    // Written from a second thread because a refusing receiver stops reading, which can block a
    // large write. Exceptions are swallowed: the server may close while bytes are still being
    // sent, and an exception leaving the thread would end the program.
    std::thread writer([&] {
      try {
        pair.client.Write(c.bytes, 5);
      } catch (...) {
      }
    });
    std::string line;
    pair.server->ReadLine(line, 5);
    if (c.when == 0) {
      mxml_node_t* root =
          XMLHelper::ReceiveXMLFromConnection(*pair.server, 5, line, pair.receiveSlot, limits).release();
      ASSERT_NE(root, nullptr);
      EXPECT_STREQ(mxmlGetElement(root), "R");
      mxmlDelete(root);
    } else {
      auto level = FailureOf([&] {
        XMLHelper::ReceiveXMLFromConnection(*pair.server, 5, line, pair.receiveSlot, limits).release();
      });
      EXPECT_EQ(level.classCode, XMLErrors::kClass);
      EXPECT_EQ(level.what, 2);
      EXPECT_EQ(level.when, c.when);
    }
    pair.server->Close();
    writer.join();
  }
  // The default limits (our own peers' results) still take a large document.
  Pair pair;
  // Each entry makes 10 tags (its own pair and those of four children), so this document has
  // 200002, far above the 1000 used earlier.
  mxml_node_t* tree = SampleTree(20000);
  XMLHelper::SendXMLToConnection(pair.client, 60, 2, pair.sendSlot, AdoptXMLTree(std::exchange(tree, nullptr)));
  mxml_node_t* root = pair.Receive();
  ASSERT_NE(root, nullptr);
  mxmlDelete(root);
}

// A receiver's bound on each text: a longer one is refused as the body arrives (plain) or
// once inflated, the document's first bytes are handed back, and the next document on the
// same connection arrives as sent.
TEST(XMLStream, LongTextsAreRefusedAndTheConnectionGoesOn) {
  // 16 MiB for the document, 1000 tags and 1 MiB for one text. Even the 6 MiB case stays under the
  // document bound, so only the text bound can refuse it.
  const XMLHelper::ReceiveLimits limits{size_t(16) << 20, 1000, size_t(1) << 20};
  const std::string head = "<Q><C><Tag>5</Tag><S>";
  auto document = [&](size_t textLength) { return head + std::string(textLength, 'x') + "</S></C></Q>"; };
  // The bound is inclusive: 1048576 characters pass and 1048577 are refused.
  struct Case {
    const char* name;
    int method;
    size_t textLength;
    bool refused;
  } cases[] = {
      {"atTheBound", 0, size_t(1) << 20, false},
      {"overTheBoundPlain", 0, (size_t(1) << 20) + 1, true},
      {"manyTimesOverPlain", 0, size_t(6) << 20, true},
      {"overTheBoundZstd", 2, size_t(3) << 20, true},
      {"overTheBoundXz", 3, size_t(3) << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair;
    const std::string xml = document(c.textLength);
    const std::string body = c.method == 0 ? xml : CDataCompressionServices::Compress(c.method, xml);
    const std::string next = "<Q><Next/></Q>";
    // The second message follows in the same write. If a refusal left part of the first body
    // unread, the next ReadLine would meet the rest of that text instead of a header.
    const std::string bytes = "QVXML/1 " + std::to_string(c.method) + " " + std::to_string(body.size()) + " " +
                              std::to_string(xml.size()) + "\n" + body + "QVXML/1 0 " +
                              std::to_string(next.size()) + " " + std::to_string(next.size()) + "\n" + next;
    std::thread writer([&] {
      try {
        pair.client.Write(bytes, 5);
      } catch (...) {
      }
    });
    std::string line, start;
    pair.server->ReadLine(line, 5);
    if (c.refused) {
      auto level = FailureOf([&] {
        XMLHelper::ReceiveXMLFromConnection(*pair.server, 5, line, pair.receiveSlot, limits, nullptr, &start);
      });
      EXPECT_EQ(level.classCode, XMLErrors::kClass);
      EXPECT_EQ(level.what, 2);
      EXPECT_EQ(level.when, XMLErrors::kTextTooLong);
      // The start handed back has a fixed length and begins with head (rfind at position 0 is a
      // starts-with test), so the Tag of a refused document can still be found in it.
      EXPECT_EQ(start.size(), XMLHelper::kRefusedStartLength);
      EXPECT_EQ(start.rfind(head, 0), 0u);
    } else {
      XMLTree root = XMLHelper::ReceiveXMLFromConnection(*pair.server, 5, line, pair.receiveSlot, limits, nullptr, &start);
      ASSERT_TRUE(root);
      std::string text;
      EXPECT_TRUE(XMLHelper::GetString(XMLHelper::GetElement(root.get(), "C"), "S", text));
      EXPECT_EQ(text.size(), c.textLength);
    }
    mxml_node_t* got = pair.Receive();
    ASSERT_NE(got, nullptr) << "the next document was lost";
    EXPECT_NE(XMLHelper::GetElement(got, "Next"), nullptr);
    mxmlDelete(got);
    writer.join();
  }
}

// A carriage return (a file name may hold one) travels as the reference "&#13;", which XML
// readers keep, and arrives as itself whatever the method.
TEST(XMLStream, CarriageReturnsArriveAsCarriageReturns) {
  // Holds a lone return and a return followed by a line feed. An XML parser turns either into a
  // single line feed when it is written raw, so the name would silently change.
  const std::string name = "/home/ann/report\rdraft\r\n.txt";
  XMLTree tree(XMLHelper::AddElement(nullptr, "Document"));
  XMLHelper::AddString(tree.get(), "Path", name);
  const std::string text = XMLHelper::SaveXMLText(tree.get(), false);
  EXPECT_EQ(text.find('\r'), std::string::npos) << "a raw carriage return was written";
  EXPECT_NE(text.find("report&#13;draft&#13;\n.txt"), std::string::npos) << text;
  std::string written;
  XMLFragmentWriter fragment(written);
  fragment.String("Path", name.c_str(), name.size(), true);
  EXPECT_EQ(written.find('\r'), std::string::npos);
  for (int method : {0, 1, 2, 3}) {
    Pair pair;
    XMLHelper::SendXMLToConnection(pair.client, 60, method, pair.sendSlot, tree.get());
    mxml_node_t* got = pair.Receive();
    ASSERT_NE(got, nullptr);
    std::string back;
    EXPECT_TRUE(XMLHelper::GetString(got, "Path", back));
    EXPECT_EQ(back, name) << "method " << method;
    mxmlDelete(got);
  }
  XMLTree holder(XMLHelper::AddElement(nullptr, "Result"));
  XMLHelper::AddRawXML(holder.get(), written);
  XMLTree loaded(XMLHelper::LoadXMLText(XMLHelper::SaveXMLText(holder.get(), false)));
  ASSERT_TRUE(loaded);
  std::string back;
  EXPECT_TRUE(XMLHelper::GetString(loaded.get(), "Path", back));
  EXPECT_EQ(back, name);
}

TEST(XMLStream, SendAfterPeerLeftThrowsNetCAndStillFreesTheTree) {
  Pair pair;
  pair.server.reset();
  auto level = FailureOf([&] {
    // The first writes after the peer has gone may still succeed, as the system takes them into
    // its buffers before it learns of the close. Repeating makes the error appear; if it does not,
    // FailureOf records a failure.
    for (int i = 0; i < 200; ++i) {
      mxml_node_t* tree = SampleTree(500);
      XMLHelper::SendXMLToConnection(pair.client, 5, 0, pair.sendSlot, AdoptXMLTree(std::exchange(tree, nullptr)));
      ASSERT_EQ(tree, nullptr);
    }
  });
  EXPECT_EQ(level.classCode, NetErrors::kClass);
}

TEST(XMLStream, EmptyDocumentIsNull) {
  Pair pair;
  mxml_node_t* none = nullptr;
  // Even without a tree a header line is sent, which Receive needs; null is what arrives, not an
  // error.
  XMLHelper::SendXMLToConnection(pair.client, 60, 0, pair.sendSlot, AdoptXMLTree(std::exchange(none, nullptr)));
  EXPECT_EQ(pair.Receive(), nullptr);
}

// Rows past what was asked are dropped as the text comes, whatever the framing, and the rest
// of the document is kept; a bomb of tags inflated from a small body stops at the tag limit.
TEST(XMLStream, RowsPastTheLimitAreDroppedAsTheyCome) {
  XMLHelper::ReceiveLimits limits{1 << 20, 1000};
  limits.rowElement = "Document";
  // Depth counts from 1 at the root: Q is 1 and F is 2, so a Document directly in F is at 3. In
  // nestedNames the three inside X are at depth 4 and do not count, which leaves two rows and
  // nothing dropped.
  limits.rowDepth = 3;
  limits.maxRows = 2;
  auto rows = [](int n, const std::string& row) {
    std::string text;
    for (int i = 0; i < n; ++i) text += row;
    return text;
  };
  const std::string full = "<Document><ID>1</ID><Path>/a&gt;b</Path></Document>";
  // In every case kept and dropped add up to the rows at that depth, such as 2 + 199998 = 200000.
  // The attribute case has a greater-than sign and a slash inside quotes, which must not end the
  // tag or make it an empty element.
  struct Case {
    const char* name;
    std::string xml;
    size_t kept, dropped;
  } cases[] = {
      {"fullRows", "<Q><F><Tag>5</Tag>" + rows(5, full) + "<Ranked>false</Ranked></F></Q>", 2, 3},
      {"emptyRows", "<Q><F>" + rows(4, "<Document/>") + "<Ranked>false</Ranked></F></Q>", 2, 2},
      {"attributesWithMarkup", "<Q><F>" + rows(3, "<Document a=\"x>y/\" b='/'><b/></Document>") +
                                   "<Ranked>false</Ranked></F></Q>", 2, 1},
      // A row of the same name deeper down is not a row; text between rows stays.
      {"nestedNames", "<Q><F><X><Document/><Document/><Document/></X>" + rows(2, full) +
                          "<Ranked>false</Ranked></F></Q>", 2, 0},
      // Thousands of rows, far more tags than the limit, cut to the two asked for.
      {"manyRows", "<Q><F>" + rows(200000, "<Document/>") + "<Ranked>false</Ranked></F></Q>", 2, 199998},
  };
  for (const Case& c : cases) {
    for (int method : {0, 2, 1}) {
      SCOPED_TRACE(std::string(c.name) + " method " + std::to_string(method));
      const std::string body = CDataCompressionServices::Compress(method, c.xml);
      const std::string bytes = "QVXML/1 " + std::to_string(method) + " " +
                                std::to_string(body.size()) + " " + std::to_string(c.xml.size()) +
                                "\n" + body;
      Pair pair;
      // A second thread writes, as the 2.2 MB of the largest plain case may not fit in the socket
      // buffers before reading starts.
      std::thread writer([&] { pair.client.Write(bytes, 5); });
      std::string line;
      pair.server->ReadLine(line, 5);
      XMLHelper::ReceiveReport report;
      XMLTree root = XMLHelper::ReceiveXMLFromConnection(*pair.server, 5, line, pair.receiveSlot,
                                                         limits, &report);
      // Joined before the first ASSERT, which returns on failure: destroying a thread object that
      // is still joinable would end the program.
      writer.join();
      ASSERT_TRUE(root);
      mxml_node_t* answer = XMLHelper::GetElement(root.get(), "F");
      size_t kept = 0;
      for (mxml_node_t* d = XMLHelper::GetElement(answer, "Document"); d;
           d = XMLHelper::GetNextTwinElement(d))
        ++kept;
      EXPECT_EQ(kept, c.kept);
      EXPECT_EQ(report.rowsDropped, c.dropped);
      // Ranked comes after the rows, so finding it shows that reading went on past the dropped
      // ones.
      std::string ranked;
      EXPECT_TRUE(XMLHelper::GetString(answer, "Ranked", ranked));
      EXPECT_EQ(ranked, "false");
    }
  }

  // 240 MB of "<b/>" beside the rows, about 23 KB once compressed: refused at the tag limit
  // while it inflates.
  std::string bomb = "<Q><F>";
  // Reserving the whole size avoids copying the text as it grows. At 4 bytes a tag, 240 MiB holds
  // about 62.9 million tags against a limit of 1000.
  bomb.reserve(size_t(240) << 20);
  while (bomb.size() < (size_t(240) << 20)) bomb += "<b/>";
  bomb += "</F></Q>";
  const std::string packed = CDataCompressionServices::Compress(CDataCompressor::kZstd, bomb);
  EXPECT_LT(packed.size(), size_t(64) << 10);
  // Kept because the text is released before receiving; clear alone may leave its 240 MiB
  // allocated, hence shrink_to_fit.
  const size_t announced = bomb.size();
  bomb.clear();
  bomb.shrink_to_fit();
  Pair pair;
  std::thread writer([&] {
    pair.client.Write("QVXML/1 2 " + std::to_string(packed.size()) + " " +
                          std::to_string(announced) + "\n" + packed, 5);
  });
  std::string line;
  pair.server->ReadLine(line, 5);
  auto level = FailureOf([&] {
    XMLHelper::ReceiveXMLFromConnection(*pair.server, 5, line, pair.receiveSlot, limits);
  });
  writer.join();
  EXPECT_EQ(level.classCode, XMLErrors::kClass);
  EXPECT_EQ(level.when, XMLErrors::kTooManyElements);
}

// A body that trickles in a byte at a time is cut off at its whole time-out, although each
// byte comes well within the wait for data.
TEST(XMLStream, ABodyMustArriveWithinItsWholeTimeOut) {
  XMLHelper::ReceiveLimits limits;
  limits.maxSeconds = 1;
  Pair pair;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    try {
      pair.client.Write(std::string("QVXML/1 0 100 100\n<R>"), 5);
      // At about five bytes a second the missing 97 bytes would take some 19 seconds, and each gap
      // of 200 ms is far below the 5 second wait. Only maxSeconds can end this after 1 second.
      while (!stop) {
        pair.client.Write(std::string("x"), 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    } catch (...) {
    }
  });
  std::string line;
  pair.server->ReadLine(line, 5);
  auto level = FailureOf([&] {
    XMLHelper::ReceiveXMLFromConnection(*pair.server, 5, line, pair.receiveSlot, limits);
  });
  // The flag ends the loop and closing breaks off a write in progress, so the join returns soon.
  stop = true;
  pair.server->Close();
  writer.join();
  EXPECT_EQ(level.classCode, NetErrors::kClass);
  EXPECT_EQ(level.what, NetErrors::kTimeOut);
}

}  // namespace
