// WireTranscript: the bytes a peer program sent in one conversation, kept as a text that a
// test compares with a recording kept beside it, so that a change of structure that moves a
// single byte of what a program writes on the wire shows up.
//
// Messages are stream documents of method 0 ("QVXML/1 0 <bodyLength> <xmlLength>\n" and the
// XML text), as the crawler, the extractor helper and an uncompressed query session send
// them. What differs from run to run (a temporary folder, a process id) is replaced in the
// bodies (a text or the value of an element); the header's lengths are then written for the replaced body, after checking that
// they matched the body as it came.
//
// With QV_RECORD_WIRE=1 in the environment ExpectMatchesRecording writes the recording
// instead of comparing (to record a conversation that changes on purpose).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/RawXMLMessage.h"

namespace testsupport {

class WireTranscript {
public:
  // Adds one message as it came.
  void Add(const std::string& label, const std::string& header, const std::string& body) {
    std::istringstream fields(header);
    std::string magic;
    int method = -1;
    size_t bodyLength = 0, xmlLength = 0;
    fields >> magic >> method >> bodyLength >> xmlLength;
    EXPECT_EQ(magic, "QVXML/1") << header;
    EXPECT_EQ(method, 0) << header;
    EXPECT_EQ(bodyLength, body.size()) << header;
    EXPECT_EQ(xmlLength, body.size()) << header;
    std::string extra;
    std::getline(fields, extra);
    mMessages.push_back({label, extra, body});
  }

  // Replaces every `from` by `to` in the bodies added so far.
  void Replace(const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (Message& m : mMessages) {
      for (size_t at = m.body.find(from); at != std::string::npos;
           at = m.body.find(from, at + to.size())) {
        m.body.replace(at, from.size(), to);
      }
    }
  }

  // Replaces the text of every element `name` by `to` (a date of the run, a generated
  // name, a duration).
  void MaskElement(const std::string& name, const std::string& to) {
    const std::regex element("<" + name + ">[^<]*</" + name + ">");
    for (Message& m : mMessages) {
      m.body = std::regex_replace(m.body, element, "<" + name + ">" + to + "</" + name + ">");
    }
  }

  std::string Text() const {
    std::string out;
    for (const Message& m : mMessages) {
      const std::string size = std::to_string(m.body.size());
      out += "== " + m.label + "\nQVXML/1 0 " + size + " " + size + m.extra + "\n" + m.body +
             "\n";
    }
    return out;
  }

private:
  struct Message {
    std::string label, extra, body;
  };
  std::vector<Message> mMessages;
};

// Compares `text` with the recording at `path` (or writes it, see the file comment).
inline void ExpectMatchesRecording(const std::string& text, const std::string& path) {
  const char* record = std::getenv("QV_RECORD_WIRE");
  if (record && std::string(record) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no recording at " << path;
  std::ostringstream recorded;
  recorded << in.rdbuf();
  EXPECT_EQ(recorded.str(), text) << "the conversation differs from the recording " << path;
}

}  // namespace testsupport
