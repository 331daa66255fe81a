/*
 * Tests how caught exceptions become a HierarchicalException and how its levels are searched and
 * printed. The conversion part is table-driven: each Case throws from its own function, the test
 * body converts inside the catch block, and the single resulting level is compared with the row.
 * The numbers in the table pin the codes of StdExceptionWhatCode, so a change there has to be made
 * here too.
 */
#include "toolbelt/HierarchicalException.h"

#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

namespace {

// One row: label names the test, thrower must throw, and the rest is the level expected after
// conversion.
struct Case {
  const char* label;
  std::function<void()> thrower;
  const char* classCode;
  int what;
  int when;
};

class StdConversionTest : public ::testing::TestWithParam<Case> {};

TEST_P(StdConversionTest, CaughtExceptionBecomesOneLevel) {
  const Case& c = GetParam();
  // Declared outside the try so that the checks can read it; the handler replaces this level of
  // zeros, so the count below stays 1.
  HierarchicalException converted(0, 0, 0);
  try {
    c.thrower();
    // FAIL returns from the test body, so a thrower that does not throw never reaches the checks.
    FAIL() << "nothing thrown";
  } catch (...) {
    converted = HierarchicalException::FromCurrentException();
  }
  ASSERT_EQ(converted.CountLevels(), 1);
  EXPECT_EQ(ClassCodeText(converted.First().classCode), c.classCode);
  EXPECT_EQ(converted.First().what, c.what);
  EXPECT_EQ(converted.First().when, c.when);
}

// Derives straight from std::exception, so no cast to a listed type matches and the code is 8.
struct OtherStd : std::exception {};

INSTANTIATE_TEST_SUITE_P(
    Table, StdConversionTest,
    ::testing::Values(
        Case{"bad_alloc", [] { throw std::bad_alloc(); }, "std ", 1, 100},
        Case{"bad_cast", [] { throw std::bad_cast(); }, "std ", 2, 100},
        Case{"bad_exception", [] { throw std::bad_exception(); }, "std ", 3, 100},
        Case{"bad_typeid", [] { throw std::bad_typeid(); }, "std ", 4, 100},
        Case{"logic_error", [] { throw std::logic_error("x"); }, "std ", 6, 100},
        Case{"runtime_error", [] { throw std::runtime_error("x"); }, "std ", 7, 100},
        Case{"other", [] { throw OtherStd(); }, "std ", 8, 100},
        Case{"invalid_argument", [] { throw std::invalid_argument("x"); }, "std ", 9, 100},
        Case{"domain_error", [] { throw std::domain_error("x"); }, "std ", 10, 100},
        Case{"length_error", [] { throw std::length_error("x"); }, "std ", 11, 100},
        Case{"out_of_range", [] { throw std::out_of_range("x"); }, "std ", 12, 100},
        Case{"range_error", [] { throw std::range_error("x"); }, "std ", 15, 100},
        Case{"overflow_error", [] { throw std::overflow_error("x"); }, "std ", 16, 100},
        Case{"underflow_error", [] { throw std::underflow_error("x"); }, "std ", 17, 100},
        Case{"system_error",
             [] { throw std::system_error(std::make_error_code(std::errc::io_error)); }, "std ",
             20, 100},
        Case{"ios_failure", [] { throw std::ios_base::failure("x"); }, "std ", 21, 100},
        Case{"bad_weak_ptr", [] { throw std::bad_weak_ptr(); }, "std ", 24, 100},
        Case{"bad_function_call", [] { throw std::bad_function_call(); }, "std ", 25, 100},
        Case{"bad_array_new_length", [] { throw std::bad_array_new_length(); }, "std ", 26, 100},
        Case{"int", [] { throw 3; }, "uknw", 100, 100},
        Case{"hierarchical", [] { throw HierarchicalException(FourCC("Indx"), 5, 3); }, "Indx", 5,
             3}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

// The level made by the constructor has index 0 and the added one index 1; the zeros passed to
// FindLevel match any value.
TEST(HierarchicalExceptionTest, LevelsFindAndPrint) {
  HierarchicalException e(FourCC("NetC"), 1, 2, -43, "conn");
  e.AddLevel(FourCC("Crwl"), 100, 1);
  int index = -1;
  EXPECT_TRUE(e.FindLevel(FourCC("Crwl"), 0, 0, 0, &index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(e.FindLevel(FourCC("NetC"), 1));
  // The class matches level 0, but its what is 1, so the search fails.
  EXPECT_FALSE(e.FindLevel(FourCC("NetC"), 5));
  EXPECT_FALSE(e.FindLevel(FourCC("XMLh")));
  EXPECT_EQ(e.LevelLines(),
            "    class=NetC, what=1, when=2, err=-43, name=conn\n"
            "    class=Crwl, what=100, when=1, err=0, name=\n");
  EXPECT_EQ(ClassCodeText(FourCC("Indx")), "Indx");
  EXPECT_EQ(FourCC("Indx") >> 24, uint32_t('I'));
}

}  // namespace
