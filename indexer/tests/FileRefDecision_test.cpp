// What the indexer does with a found file: every row of the decision table, the attribute
// date rule and the extraction time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/FileRefDecision.h"

namespace {

using O = FileRefOutcome;

// One row pairs the input facts with everything DecideFileRef should return for them. The rows are
// filled by position, so swapping two bool members here would still compile and silently change
// what every row means.
struct DecisionCase {
  const char* name;
  // Read by position: {true, false, false, true, true, 2, false} is a known, unchanged file that
  // is no longer extractable but has indexed contents, seen in a session on phase 2 with changed
  // types, which leads to row 11.
  FileRefFacts facts;  // found, extractable, changed, contentIndexed, session, phase, typesSame
  // Compared with caseNumber, so two branches with the same outcome can still be told apart. Rows
  // 2, 5 and 12 all end in Nothing.
  int row;
  O outcome;
  // Checked only when the outcome adds the file by name; elsewhere its value has no effect on the
  // test.
  bool raw;
  bool nextPhase;
  // Expected true on rows 5, 7 and 10, where the existing entry stays in place.
  bool stillIndexed;
  // Exact texts in order, with indentation and line end; an empty list means that no line at all
  // is expected.
  std::vector<std::string> lines;
};

const std::string kNewName = "  new document, indexing name\n";
const std::string kNewExtract = "  new document, will soon extract contents\n";
// Follows kNewName on row 4, and stands alone on row 6, where a known file is left for the next
// phase.
const std::string kLater = "  contents will be indexed on phase 2\n";
const std::string kChangedName = "  document changed, indexing name\n";

// Neighbouring cases often differ in one fact to show what decides: a new extractable file gives
// row 3 on phases 0 and 2, row 4 on phase 1 and row 12 on phase 3.
const DecisionCase kCases[] = {
    {"NewNotExtractable", {false, false, false, false, true, 0, true}, 1, O::AddByName, true, false, false, {kNewName}},
    {"NewNotExtractableWithoutSession", {false, false, false, false, false, 0, true}, 1, O::AddByName, true, false, false, {kNewName}},
    {"NewExtractableWithoutSession", {false, true, false, false, false, 0, true}, 2, O::Nothing, false, false, false, {}},
    {"NewExtractableSinglePhase", {false, true, false, false, true, 0, true}, 3, O::QueueExtraction, false, false, false, {kNewExtract}},
    {"NewExtractablePhase2", {false, true, false, false, true, 2, true}, 3, O::QueueExtraction, false, false, false, {kNewExtract}},
    {"NewExtractablePhase1", {false, true, false, false, true, 1, true}, 4, O::AddByName, false, true, false, {kNewName, kLater}},
    {"NewExtractablePhase3", {false, true, false, false, true, 3, true}, 12, O::Nothing, false, false, false, {}},
    {"UnchangedNameOnly", {true, false, false, false, true, 0, true}, 5, O::Nothing, false, false, true, {}},
    {"UnchangedWithContents", {true, true, false, true, true, 2, false}, 5, O::Nothing, false, false, true, {}},
    {"UnchangedPhase1", {true, false, false, false, true, 1, true}, 5, O::Nothing, false, false, true, {}},
    {"ChangedPhase1", {true, true, true, true, true, 1, true}, 6, O::Nothing, false, true, false, {kLater}},
    {"BecameExtractablePhase1", {true, true, false, false, true, 1, true}, 6, O::Nothing, false, true, false, {kLater}},
    {"ChangedNameOnly", {true, false, true, false, true, 0, true}, 7, O::DateOnlyUpdate, false, false, true,
     {"  document changed, but content not indexable, updating modification date\n"}},
    {"ChangedExtractable", {true, true, true, true, true, 0, true}, 8, O::QueueExtraction, false, false, false,
     {"  document changed, will soon extract contents\n"}},
    {"BecameExtractable", {true, true, false, false, true, 2, true}, 8, O::QueueExtraction, false, false, false,
     {"  document changed, will soon extract contents\n"}},
    {"ChangedLostExtractable", {true, false, true, true, true, 0, true}, 9, O::RemoveAndAddByName, true, false, false, {kChangedName}},
    {"KeepContentsSinglePhase", {true, false, false, true, true, 0, true}, 10, O::Nothing, false, false, true,
     {"  single phase: keeping contents (fileTypeMaks unchanged)\n"}},
    {"KeepContentsPhase2", {true, false, false, true, true, 2, true}, 10, O::Nothing, false, false, true,
     {"  phase 2: keeping contents (fileTypeMaks unchanged)\n"}},
    {"DropContentsSinglePhase", {true, false, false, true, true, 0, false}, 11, O::RemoveAndAddByName, true, false, false,
     {"  single phase: dropping contents (fileTypeMaks changed)\n", kChangedName}},
    {"DropContentsPhase2", {true, false, false, true, true, 2, false}, 11, O::RemoveAndAddByName, true, false, false,
     {"  phase 2: dropping contents (fileTypeMaks changed)\n", kChangedName}},
    {"ChangedPhase3", {true, true, true, true, true, 3, true}, 12, O::Nothing, false, false, false, {}},
};

class FileRefDecisionTest : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(FileRefDecisionTest, Row) {
  const DecisionCase& c = GetParam();
  const FileRefDecision d = DecideFileRef(c.facts);
  EXPECT_EQ(d.caseNumber, c.row);
  // Cast to int so that a failure prints the two enumerator values as numbers.
  EXPECT_EQ(static_cast<int>(d.outcome), static_cast<int>(c.outcome));
  // Row 4 expects false here although it adds by name, because the contents are still to come on
  // phase 2; rows 1, 9 and 11 expect true.
  if (c.outcome == O::AddByName || c.outcome == O::RemoveAndAddByName) {
    EXPECT_EQ(d.storeRawFile, c.raw);
  }
  EXPECT_EQ(d.countsForNextPhase, c.nextPhase);
  EXPECT_EQ(d.stillIndexed, c.stillIndexed);
  std::vector<std::string> lines(d.lines.begin(), d.lines.end());
  EXPECT_EQ(lines, c.lines);
}

// The label becomes the last part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, FileRefDecisionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompareAttributeDate, OnlyOnRecentFormatsWhenNotIgnored) {
  // The major number decides first: 3.0 passes despite its low minor and 1.9 fails despite its
  // high one, with 2.2 the lowest passing format here. The ignore flag overrides both.
  struct { uint32_t major, minor; bool ignore; bool expected; } cases[] = {
      {2, 2, false, true}, {3, 0, false, true}, {2, 1, false, false},
      {1, 9, false, false}, {2, 2, true, false}, {3, 0, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareAttributeDate(c.major, c.minor, c.ignore), c.expected)
        << c.major << "." << c.minor << " ignore=" << c.ignore;
  }
}

TEST(ExtractionTimeout, ScaledThenRaisedThenCapped) {
  // 2500000 bytes at 60 per million give 150, within the bounds; 100000 give 6, raised to 30.
  // Multiplication has to come before truncation: 2999999 at 10 gives 29, where dropping the
  // partial megabyte first would give 20.
  struct { long long size; int32_t perMB, min, max; int expected; } cases[] = {
      {2500000, 60, 30, 300, 150},
      {100000, 60, 30, 300, 30},
      {50000, 60, 30, 300, 30},
      {10000000, 60, 30, 300, 300},
      {5000000, 60, 30, 300, 300},      // exactly the maximum
      {0, 60, 30, 300, 30},
      {1000000, 60, 400, 300, 300},     // crossed bounds: the maximum wins
      {1LL << 62, 60, 30, 300, 300},    // huge size does not wrap
      {2999999, 10, 0, 300, 29},        // truncated toward zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractionTimeout(c.size, c.perMB, c.min, c.max), c.expected) << c.size;
  }
}

}  // namespace
