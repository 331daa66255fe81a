/*
 * Reads the start of a text file, up to kMaxBytes, and turns it into a QString by trying encodings
 * in a fixed order. The user's preferred list comes first when it applies, then a byte order mark,
 * the charset attribute and UTF-8. What is left either ends in a message about the list, if that
 * was tried, or goes to the decoder's own detection.
 */
#include "preview/PlainTextFile.h"

#include <sys/xattr.h>

#include <QCoreApplication>
#include <QFile>
#include <optional>

#include "gleaners/PlainTextDecoder.h"
#include "toolkit/UserDefaults.h"

namespace PlainTextFile {
namespace {
bool HasByteOrderMark(const std::string& bytes) {
  // The casts matter: where char is signed, the byte 0xFF reads as -1 and would not equal 0xFF.
  // The marks are those of UTF-16 in both byte orders, then UTF-8.
  if (bytes.size() >= 2 &&
      ((uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) || (uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF)))
    return true;
  return bytes.size() >= 3 && uchar(bytes[0]) == 0xEF && uchar(bytes[1]) == 0xBB && uchar(bytes[2]) == 0xBF;
}

QString CharsetAttribute(const QString& path) {
  char value[128] = {};
  // The value comes without a terminating zero, so its length is taken from the result. A missing
  // attribute, or one longer than 127 bytes, makes the call fail and counts as no charset.
  const ssize_t got = getxattr(QFile::encodeName(path).constData(), kCharsetAttribute, value, sizeof value - 1);
  return got > 0 ? QString::fromLatin1(value, int(got)).trimmed() : QString();
}

QString FromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

// What the reader makes of the file: by its mark, its attribute or as UTF-8; null when none fits.
std::optional<QString> ReadDeclared(const std::string& bytes, bool truncated, const QString& charset) {
  std::u16string out;
  // A mark outranks the attribute, and when the marked text does not decode, neither the attribute
  // nor UTF-8 is tried here.
  if (HasByteOrderMark(bytes)) {
    if (PlainTextDecoder::Decode(bytes, truncated, {}, out)) return FromU16(out);
    return std::nullopt;
  }
  if (!charset.isEmpty() && PlainTextDecoder::Convert(bytes, charset.toStdString(), truncated, out))
    return FromU16(out);
  if (PlainTextDecoder::IsValidUTF8(bytes, truncated)) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  return std::nullopt;
}
}  // namespace

Settings Settings::fromDefaults() {
  Settings settings;
  // The standard defaults are asked before the shared ones, and the first store holding the
  // encodings key supplies the list.
  for (UserDefaults* defaults : {&UserDefaults::standardUserDefaults(), &UserDefaults::sharedUserDefaults()}) {
    if (!settings.limitSet && defaults->objectForKey(kFileLimitKey)) settings.limitSet = true;
    if (!settings.encodingsSet && defaults->objectForKey(kPreferredEncodingsKey)) {
      settings.encodingsSet = true;
      settings.encodings = defaults->stringForKey(kPreferredEncodingsKey);
    }
  }
  return settings;
}

QString noEncodingMessage(const QString& encodings) {
  return QCoreApplication::translate("PreviewController",
                                     "This file has no assigned character set encoding (user.charset extended "
                                     "attribute, or unicode Byte Order Mark), and it does not match the encodings "
                                     "specified in PlainTextPreferredEncodings (%1).")
      .arg(encodings);
}

Decoded read(const QString& path, const Settings& settings) {
  Decoded result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return result;
  // The decoders are told of the cut because the last character may have lost some of its bytes.
  const bool truncated = file.size() > kMaxBytes;
  const QByteArray read = file.read(kMaxBytes);
  const std::string bytes(read.constData(), size_t(read.size()));
  const QString charset = CharsetAttribute(path);
  bool listTried = false;
  // The list is for files that declare nothing. Names are tried in order and the first that
  // converts wins, even over valid UTF-8. Having limitSet alone also counts as trying the list,
  // which decides how a failure ends below.
  if (charset.isEmpty() && (settings.encodingsSet || settings.limitSet) && !HasByteOrderMark(bytes)) {
    listTried = true;
    for (const QString& name : settings.encodings.split(',')) {
      std::u16string out;
      if (!name.trimmed().isEmpty() && PlainTextDecoder::Convert(bytes, name.trimmed().toStdString(), truncated, out)) {
        result.text = FromU16(out);
        return result;
      }
    }
  }
  if (std::optional<QString> text = ReadDeclared(bytes, truncated, charset)) {
    result.text = *text;
    return result;
  }
  // Detection is skipped once the list was tried: the user is told which encodings did not fit
  // instead of being shown a guess.
  if (listTried) {
    result.failed = true;
    result.text = noEncodingMessage(settings.encodings);
    return result;
  }
  std::u16string detected;
  if (PlainTextDecoder::Decode(bytes, truncated, {}, detected)) result.text = FromU16(detected);
  return result;
}
}  // namespace PlainTextFile
