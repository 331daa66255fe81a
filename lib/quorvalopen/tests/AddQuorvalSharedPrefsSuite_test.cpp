// The program's application preferences read the shared domain once the suite is added,
// behind the program's own values.
#include "quorvalopen/AddQuorvalSharedPrefsSuite.h"

#include <gtest/gtest.h>

#include "bedrock/CPreferences.h"

namespace {

TEST(AddQuorvalSharedPrefsSuite, TheApplicationReadsSharedKeysBehindItsOwn) {
  CPreferences shared(CPreferences::kSharedDomain);
  CPreferences& app = CPreferences::Application();
  ASSERT_TRUE(shared.SetString("RestrictLanguageIdentification", "en fr"));
  ASSERT_TRUE(shared.SetBool("SkipFinderComments", true));
  ASSERT_TRUE(app.SetBool("SkipFinderComments", false));

  // The key is stored in the shared domain, yet the application must not see it before the suite
  // is added.
  EXPECT_FALSE(app.GetString("RestrictLanguageIdentification"));
  AddQuorvalSharedPrefsSuite();
  // Called twice on purpose: the domain must still be listed only once.
  AddQuorvalSharedPrefsSuite();
  EXPECT_EQ(app.Suites(), std::vector<std::string>{CPreferences::kSharedDomain});
  EXPECT_EQ(app.GetString("RestrictLanguageIdentification"), "en fr");
  EXPECT_EQ(app.GetBool("SkipFinderComments"), false);

  // While the application holds its own false, it hides the shared true. Removing it lets the
  // lookup fall through to the suite.
  ASSERT_TRUE(app.Remove("SkipFinderComments"));
  EXPECT_EQ(app.GetBool("SkipFinderComments"), true);
}

}  // namespace
