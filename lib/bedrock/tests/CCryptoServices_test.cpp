// Stored secrets, the older Blowfish form, random keys and the login digest.
#include "bedrock/CCryptoServices.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bedrock/CBase64.h"
#include "bedrock/CPreferences.h"
#include "bedrock/CUTFConverter.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// Covers empty, short, multi-byte UTF-8, binary and long text. The explicit length 16 is needed
// because a plain literal would end at its first NUL.
const std::string kClearTexts[] = {
    "",
    "a",
    "archive password \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80",
    std::string("bytes\0with\0nul\xFF\x80", 16),
    std::string(1000, 'z'),
};

// Runs each test below once per entry of kClearTexts.
class AES256 : public ::testing::TestWithParam<std::string> {};

TEST_P(AES256, RoundTripsWithItsPassPhraseAndFailsCleanlyWithAnother) {
  const std::string& clear = GetParam();
  // The call replaces its text argument in place, true enciphering and false deciphering, so each
  // step works on its own copy.
  std::string stored = clear;
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, stored, "pass phrase one"));
  EXPECT_TRUE(CBase64::IsBase64(stored)) << stored;
  // The clear text shows neither as such nor in the Base64 of the bytes.
  if (clear.size() >= 8) {
    EXPECT_EQ(stored.find(clear), std::string::npos);
    // Decoding first matters because Base64 alone would hide clear text that had been stored
    // without any enciphering. Texts under 8 bytes are left out, as they could turn up by chance,
    // and the empty one is found in any string.
    EXPECT_EQ(CBase64::Decode(stored)->find(clear), std::string::npos);
  }

  std::string wrong = stored;
  EXPECT_FALSE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, wrong, "pass phrase two"));
  EXPECT_EQ(wrong, stored);  // untouched on failure

  std::string back = stored;
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, back, "pass phrase one"));
  EXPECT_EQ(back, clear);
}

// Holds even for the empty text: the stored form must not reveal that two secrets are equal.
TEST_P(AES256, EqualTextsEncipherDifferently) {
  std::string first = GetParam(), second = GetParam();
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, first, "phrase"));
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, second, "phrase"));
  EXPECT_NE(first, second);
}

INSTANTIATE_TEST_SUITE_P(Texts, AES256, ::testing::ValuesIn(kClearTexts));

TEST(CCryptoServices, DamagedStoredFormsDoNotDecipher) {
  std::string good = "secret";
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, good, "p"));
  std::string flipped = good;
  // Character 20 starts at bit 120, so it carries the upper bits of byte 15, which lies in the
  // salt (bytes 1 to 16). Choosing between "A" and "B" makes sure the character really changes
  // while the text stays valid Base64.
  flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
  std::string otherVersion = *CBase64::Decode(good);
  // Byte 0 stands ahead of the salt and tells the version; the rest of the form is left intact so
  // that this byte alone causes the refusal.
  otherVersion[0] = 2;
  // Twenty bytes leave only three after the 17 of version and salt. Cutting four characters
  // removes one whole Base64 group, so that case still decodes but has lost its last one to three
  // bytes.
  const std::string cases[] = {
      "", "not base64 !", CBase64::Encode(std::string(20, '\1')), flipped, good.substr(0, good.size() - 4),
      CBase64::Encode(otherVersion),
  };
  for (const std::string& stored : cases) {
    std::string text = stored;
    EXPECT_FALSE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, text, "p")) << stored;
    // A caller can keep using the stored value after a failure, since it is not half overwritten.
    EXPECT_EQ(text, stored);
  }
}

// Each side deciphers what the other enciphered; the child's pass phrase is one the parent
// has not used, so the parent meets a salt it has no key for yet.
TEST(CCryptoServices, TextsEncipheredByAnotherProcessDecipher) {
  std::string mine = "from the parent";
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, mine, "shared phrase"));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  // A failed expectation in the child would not reach the parent's test result, so the child
  // gathers everything in ok and reports it by exit status. It leaves through _exit, which skips
  // the exit handlers and stream buffers inherited from the parent.
  if (pid == 0) {
    std::string text = mine;
    bool ok = CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, text, "shared phrase") &&
              text == "from the parent";
    std::string theirs = "from the child";
    ok = ok && CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, theirs, "child phrase");
    ok = ok && write(fds[1], theirs.data(), theirs.size()) == ssize_t(theirs.size());
    _exit(ok ? 0 : 1);
  }
  // The parent must close its own write end, or the read loop below would never see end of file.
  close(fds[1]);
  std::string theirs;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;) theirs.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Zero means a normal exit with status 0; a child killed by a signal gives a non-zero status as
  // well.
  ASSERT_EQ(status, 0);
  std::string wrong = theirs;
  // The parent already used this phrase, so a key it has at hand must not be taken for a text
  // enciphered under another phrase.
  EXPECT_FALSE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, wrong, "shared phrase"));
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, theirs, "child phrase"));
  EXPECT_EQ(theirs, "from the child");
}

// A process enciphers under the salt of the first text it deciphered with the same pass
// phrase (one key derivation for both), else under a random salt of its own.
TEST(CCryptoServices, EncipheringReusesTheSaltOfADecipheredText) {
  // Skips the version byte and takes the 16 bytes of salt. The argument must be valid Base64,
  // because the decoded result is used unchecked.
  auto saltOf = [](const std::string& stored) { return CBase64::Decode(stored)->substr(1, 16); };
  std::string stored = "made by another process";
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, stored, "salt phrase"));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {  // a fresh process: its key cache is empty
    std::string text = stored;
    // Must come before the enciphering below: deciphering is what makes the salt of stored known
    // to this process for "salt phrase".
    bool ok = CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, text, "salt phrase");
    std::string same = "same phrase", other = "other phrase";
    ok = ok && CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, same, "salt phrase");
    ok = ok && CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, other, "unseen phrase");
    // Base64 has no newline among its characters, so one is enough to part the two texts again in
    // the parent.
    const std::string both = same + "\n" + other;
    ok = ok && write(fds[1], both.data(), both.size()) == ssize_t(both.size());
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  std::string both;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;) both.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(status, 0);
  const size_t newline = both.find('\n');
  ASSERT_NE(newline, std::string::npos);
  std::string same = both.substr(0, newline), other = both.substr(newline + 1);
  EXPECT_EQ(saltOf(same), saltOf(stored));
  // The salt is tied to its pass phrase: a phrase not seen before does not borrow the one from
  // stored.
  EXPECT_NE(saltOf(other), saltOf(stored));
  EXPECT_NE(same, stored);  // a fresh nonce all the same
  // The parent never saw "unseen phrase", so deciphering other shows that the salt carried in the
  // text is enough to get the key back.
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, same, "salt phrase"));
  EXPECT_EQ(same, "same phrase");
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, other, "unseen phrase"));
  EXPECT_EQ(other, "other phrase");
}

// The emoji is a surrogate pair in UTF-16 and four bytes in UTF-8, so this also checks that the
// conversion keeps pairs together both ways.
TEST(CCryptoServices, UTF16TextsRoundTripAsUTF8) {
  std::u16string text = u"mot de passe \u00E9 \U0001F600 \u2016\u2182\u2016";
  std::u16string stored = text;
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, stored, "p"));
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, stored, "p"));
  EXPECT_EQ(stored, text);
}

// Made with `printf '<clear>' | openssl enc -bf-cbc -md md5 [-nosalt] -a -pass pass:<phrase>
// -provider legacy -provider default`.
struct BlowfishCase {
  const char* stored;
  const char* clear;
};
const char kOldPhrase[] = "old phrase 26 characters!!";
// The first two entries hold the same clear text with and without a salt, so both layouts must be
// recognised. The last has an empty clear text, which must count as success and not as a failure.
const BlowfishCase kBlowfishCases[] = {
    {"U2FsdGVkX18roKBgfLlJOPoGq3p9fnxgHoA/eVf8jgqrYtEMV8GOaQ==", "Archive pass \xC3\xA9t\xC3\xA9 42"},
    {"NrehwH1ydX6ha/K6o8Zno2pcSGNvCiID", "Archive pass \xC3\xA9t\xC3\xA9 42"},  // no salt
    {"U2FsdGVkX1/xaaBmzXhO2zQwxeqStsUb", ""},
};

TEST(CCryptoServices, APreparedBlowfishValueDeciphersToItsClearText) {
  for (const BlowfishCase& c : kBlowfishCases) {
    std::string text = c.stored;
    ASSERT_TRUE(CCryptoServices::SymetricEncryptBlowFishAndBase64Encode(false, text, kOldPhrase)) << c.stored;
    EXPECT_EQ(text, c.clear);
    // The UTF-16 overload is checked against the same values and must give the same text,
    // converted.
    std::u16string wide = CUTFConverter::ToUTF16(c.stored);
    ASSERT_TRUE(CCryptoServices::SymetricEncryptBlowFishAndBase64Encode(false, wide, kOldPhrase));
    EXPECT_EQ(wide, CUTFConverter::ToUTF16(c.clear));
  }
}

TEST(CCryptoServices, TheBlowfishFormFailsCleanlyAndIsNeverWritten) {
  std::string text = kBlowfishCases[0].stored;
  EXPECT_FALSE(CCryptoServices::SymetricEncryptBlowFishAndBase64Encode(false, text, "another pass phrase"));
  EXPECT_EQ(text, kBlowfishCases[0].stored);
  // In turn: nothing at all, characters outside Base64, the first 16 characters of the first
  // stored value above, and well-formed Base64 of just 8 bytes, one Blowfish block.
  for (const char* bad : {"", "%%%", "U2FsdGVkX18roKBg", "AAAAAAAAAAA="}) {
    std::string t = bad;
    EXPECT_FALSE(CCryptoServices::SymetricEncryptBlowFishAndBase64Encode(false, t, kOldPhrase)) << bad;
    EXPECT_EQ(t, bad);
  }
  try {
    std::string clear = "x";
    // Enciphering in this form must throw rather than return false; reaching the next line is the
    // failure. An exception of another type is not caught here and fails the test too.
    CCryptoServices::SymetricEncryptBlowFishAndBase64Encode(true, clear, kOldPhrase);
    ADD_FAILURE() << "the older form was written";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(CryptoErrors::kClass, 3));
  }
}

TEST(CCryptoServices, ThePassPhraseSettingOverridesTheBuiltInOne) {
  CPreferences shared(CPreferences::kSharedDomain);
  // Starts from a known state: a value left in the shared domain would otherwise be taken for the
  // built-in phrase.
  ASSERT_TRUE(shared.Remove("StoredSecretPassPhrase"));
  const std::string builtIn = CCryptoServices::StoredSecretPassPhrase();
  EXPECT_EQ(builtIn.size(), 26u);

  ASSERT_TRUE(shared.SetString("StoredSecretPassPhrase", ""));
  // An empty setting counts as no setting, so clearing the value cannot lead to secrets stored
  // under an empty pass phrase.
  EXPECT_EQ(CCryptoServices::StoredSecretPassPhrase(), builtIn);
  ASSERT_TRUE(shared.SetString("StoredSecretPassPhrase", "a pass phrase of the site!"));
  EXPECT_EQ(CCryptoServices::StoredSecretPassPhrase(), "a pass phrase of the site!");

  std::string text = "line 9 secret";
  // With no phrase given, the call takes the one in force at that moment, here the setting. The
  // two checks below prove it: the setting's phrase deciphers the text and the built-in one does
  // not.
  ASSERT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, text));
  std::string withSetting = text;
  EXPECT_TRUE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, withSetting, "a pass phrase of the site!"));
  EXPECT_FALSE(CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, text, builtIn));
  ASSERT_TRUE(shared.Remove("StoredSecretPassPhrase"));
  // The setting is looked up again on each call, so removing it takes effect within the same
  // process.
  EXPECT_EQ(CCryptoServices::StoredSecretPassPhrase(), builtIn);
}

// The argument counts random bytes, not characters: 8 bytes fill two groups of three and part of a
// third, which gives 3 * 4 = 12 characters with padding.
TEST(CCryptoServices, RandomKeysAreBase64OfTheAskedLength) {
  std::string first = CCryptoServices::GenerateRandomKeyBase64(8);
  std::string second = CCryptoServices::GenerateRandomKeyBase64(8);
  EXPECT_EQ(first.size(), 12u);
  EXPECT_EQ(CBase64::Decode(first)->size(), 8u);
  EXPECT_NE(first, second);
  EXPECT_EQ(CBase64::Decode(CCryptoServices::GenerateRandomKeyBase64(33))->size(), 33u);
}

TEST(CCryptoServices, DigestsMatchKnownValues) {
  EXPECT_EQ(CCryptoServices::SHA256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(CCryptoServices::SHA256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(CCryptoServices::MD5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The login digest is SHA-256 over the hash followed directly by the challenge, with no
  // separator: "ab" and "c" give the digest of "abc".
  EXPECT_EQ(CCryptoServices::LoginDigestHex("ab", "c"), CCryptoServices::SHA256Hex("abc"));
}

TEST(CCryptoServices, TheLoginProofIsCheckedAgainstHashAndChallenge) {
  const std::string hash = "5f4dcc3b5aa765d61d8327deb882cf99";
  const std::string challenge = "q8Zx1Yw2Vv3U";
  const std::string proof = CCryptoServices::LoginDigestHex(hash, challenge);
  // Hex digits may come in either case, so an upper-case proof must match too.
  std::string upper = proof;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  // Each refused row but the last two changes one input of the matching first row. The
  // 63-character proof shows that a matching beginning is not enough. An empty challenge is
  // accepted, whereas an empty hash is refused even with the proof computed for it.
  struct {
    std::string proof, hash, challenge;
    bool matches;
  } cases[] = {
      {proof, hash, challenge, true},
      {upper, hash, challenge, true},
      {proof, hash, "another", false},
      {proof, hash + "0", challenge, false},
      {proof.substr(0, 63), hash, challenge, false},
      {"", hash, challenge, false},
      {CCryptoServices::LoginDigestHex(hash, ""), hash, "", true},
      {CCryptoServices::LoginDigestHex("", challenge), "", challenge, false},  // empty hash never matches
  };
  for (const auto& c : cases)
    EXPECT_EQ(CCryptoServices::VerifyLoginDigest(c.proof, c.hash, c.challenge), c.matches)
        << c.proof << " / " << c.hash << " / " << c.challenge;
  // Checks the results only, not the timing. The last pair differs in length alone, so a common
  // beginning must not count as equal.
  EXPECT_TRUE(CCryptoServices::ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(CCryptoServices::ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(CCryptoServices::ConstantTimeEquals("abc", "abcd"));
}

}  // namespace
