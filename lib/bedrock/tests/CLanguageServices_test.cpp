/*
 * Tests language identification on short English, German and French texts. The services object is
 * obtained from a static getter and keeps its set-up between tests, so the fixture starts it
 * before each test and resets it afterwards. Without installed models the tests are skipped, not
 * failed.
 */
#include "bedrock/CLanguageServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const char16_t kEnglish[] =
    u"The quick brown fox jumps over the lazy dog while the children are playing in the "
    u"garden and their parents are talking about the weather and the news of the day.";
const char16_t kGerman[] =
    u"Der schnelle braune Fuchs springt über den faulen Hund, während die Kinder im Garten "
    u"spielen und ihre Eltern sich über das Wetter und die Nachrichten des Tages unterhalten.";
const char16_t kFrench[] =
    u"Le renard brun rapide saute par-dessus le chien paresseux pendant que les enfants "
    u"jouent dans le jardin et que leurs parents parlent du temps et des nouvelles du jour.";

class CLanguageServicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    mServices = CLanguageServices::GetLanguageServices();
    if (!mServices->Start()) GTEST_SKIP() << "no language models installed (libexttextcat-data)";
  }
  void TearDown() override {
    // Takes back the restriction a test may have set; otherwise the next test would inherit its
    // short list of candidates.
    if (mServices) mServices->SetupLanguageIdentification("", nullptr);
  }
  CLanguageServices* mServices = nullptr;
};

TEST_F(CLanguageServicesTest, IdentifiesCommonLanguages) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {kEnglish, "en"}, {kGerman, "de"}, {kFrench, "fr"}};
  for (const auto& [text, expected] : cases) {
    std::string language;
    EXPECT_TRUE(mServices->IdentifyLanguage(std::u16string(text), language));
    EXPECT_EQ(language, expected);
  }
}

TEST_F(CLanguageServicesTest, EmptyAndCodeUnitRange) {
  std::string language = "stale";
  EXPECT_FALSE(mServices->IdentifyLanguage(std::u16string(), language));
  // Text without content is a failure that also clears the output, so the old value cannot pass
  // for an answer.
  EXPECT_EQ(language, "");
  // Only the German half of a German+English text is looked at.
  std::u16string both = std::u16string(kGerman) + u" " + kEnglish;
  // The length counts UTF-16 code units, not bytes.
  EXPECT_TRUE(mServices->IdentifyLanguage(both.data(), std::char_traits<char16_t>::length(kGerman), language));
  EXPECT_EQ(language, "de");
}

TEST_F(CLanguageServicesTest, RestrictionLimitsTheCandidates) {
  // A language may be given by name or by code, and the empty entry must not spoil the list.
  std::vector<std::string> languages = {"German", "", "fr"};
  ASSERT_TRUE(mServices->SetupLanguageIdentification("", &languages));
  std::string language;
  // The result is ignored on purpose: English is no candidate now, so both no answer and a wrong
  // guess among the two are acceptable, but "en" is not.
  mServices->IdentifyLanguage(std::u16string(kEnglish), language);
  EXPECT_TRUE(language.empty() || language == "de" || language == "fr") << language;
  EXPECT_TRUE(mServices->IdentifyLanguage(std::u16string(kFrench), language));
  EXPECT_EQ(language, "fr");
  // A folder without models keeps the set-up that was there.
  EXPECT_FALSE(mServices->SetupLanguageIdentification("/nonexistent-models", nullptr));
  EXPECT_TRUE(mServices->IdentifyLanguage(std::u16string(kGerman), language));
  EXPECT_EQ(language, "de");
}

}  // namespace
