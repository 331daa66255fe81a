#include "core/StoredSecret.h"

#include <optional>

#include "bedrock/CCryptoServices.h"

namespace StoredSecret {

std::string Encipher(const std::string& clear, Form form) {
  if (form == Form::kAtRest) return CCryptoServices::EncipherAtRest(clear);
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
