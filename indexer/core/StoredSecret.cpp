#include "core/StoredSecret.h"

#include "bedrock/CCryptoServices.h"

namespace StoredSecret {

std::string Encipher(const std::string& clear) {
  std::string text = clear;
  CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, text);
  return text;
}

std::string Decipher(const std::string& stored) {
  std::string text = stored;
  // A text made under another pass phrase (or no stored form at all) is no secret: never
  // keep the stored form itself as if it were the clear text.
  if (!CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, text)) return std::string();
  return text;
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
