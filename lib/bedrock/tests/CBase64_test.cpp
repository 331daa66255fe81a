// Base64: the RFC 4648 vectors both ways, white space, and what is refused.
#include "bedrock/CBase64.h"

#include <gtest/gtest.h>

namespace {

// The last pair reaches the two symbols outside letters and digits: the bits of FB FF split into
// 62, 63 and 60, which are "+", "/" and "8".
TEST(CBase64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="},
  };
  for (const auto& [clear, encoded] : cases) {
    EXPECT_EQ(CBase64::Encode(std::string_view(clear)), encoded);
    EXPECT_EQ(CBase64::Decode(encoded), clear);
  }
}

TEST(CBase64, SkipsWhiteSpaceAndRefusesWhatIsNotBase64) {
  EXPECT_EQ(CBase64::Decode(" Zm9v\n\tYmFy \r\n"), "foobar");
  EXPECT_EQ(CBase64::Decode("Zm8"), "fo");  // missing padding
  // Padding is optional but must be right when present: too much, in the middle, or followed by
  // more text is refused.
  for (const char* bad : {"Z", "Zm9v=", "Z===", "Zm=9", "Zm9v!", "Zm==Zm==", "Zg==="})
    EXPECT_FALSE(CBase64::Decode(bad)) << bad;
  // IsBase64 is stricter than Decode, which accepts both the white space and the missing padding
  // refused here.
  EXPECT_TRUE(CBase64::IsBase64("Zm9vYg=="));
  EXPECT_FALSE(CBase64::IsBase64(""));
  EXPECT_FALSE(CBase64::IsBase64("Zm9v Yg=="));
  EXPECT_FALSE(CBase64::IsBase64("Zm8"));
}

}  // namespace
