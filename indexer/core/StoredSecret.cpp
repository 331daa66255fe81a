#include "core/StoredSecret.h"

#include <optional>

#include "bedrock/CCryptoServices.h"
#include "toolbelt/ErrorClasses.h"
#include "toolbelt/HierarchicalException.h"

namespace StoredSecret {

std::string Encipher(const std::string& clear, Form form) {
  if (form == Form::kAtRest) {
    try {
      return CCryptoServices::EncipherAtRest(clear);
    } catch (const HierarchicalException& e) {
      if (!e.FindLevel(CryptoErrors::kClass, CryptoErrors::kNoUserKey)) throw;
      // Without the user's key (a keyring left locked) "Config" is still written: nothing for
      // no password, else the form of earlier builds, which the next save with the key
      // replaces; the password is not lost.
      if (clear.empty()) return std::string();
    }
  }
  std::string text = clear;
  CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, text);
  return text;
}

std::string Decipher(const std::string& stored) {
  // A text made under another key (or no stored form at all) is no secret: never keep the
  // stored form itself as if it were the clear text.
  std::optional<std::string> clear = CCryptoServices::DecipherAtRest(stored);
  return clear ? std::move(*clear) : std::string();
}

std::string DecipherLegacy(const std::string& stored) {
  std::string text = stored;
  if (!CCryptoServices::SymetricEncryptBlowFishAndBase64Encode(
          false, text, CCryptoServices::StoredSecretPassPhrase())) {
    return std::string();
  }
  return text;
}

}  // namespace StoredSecret
