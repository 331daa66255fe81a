// SupportInfo: the texts the application gives when it names itself to its makers: the
// processor text of reports and the About window, the addresses of the "Settings-str" table
// (web site, forum, help, feedback), and the feedback mail. Safe for concurrent access.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace SupportInfo {
// "Intel 64-bit" on x86-64, else the architecture's name.
QString processorText();
// The value of a "Settings-str" key: a translation when there is one, else the built-in
// value ("Quorval web site", "Quorval user forum", "Quorval getting started URL", "Quorval
// help web site", "Release Notes URL", "Quorval feedback address", "Quorval engineering
// address", "Do's and don'ts FAQ URL", "Tips URL"); the key itself when unknown.
QString settingsString(const char* key);
// "Quorval Personal feedback #" and six letters, consonant and vowel by turns; `pick(n)`
// answers a number in [0, n).
QString ticketSubject(const std::function<int(int)>& pick);
// "mailto:<feedback address>?subject=…&body=…", percent-escaped as UTF-8: the subject, the
// version line ("Quorval version: %@ - %@ - %@") and the system line, each on its own line,
// then an empty line.
QUrl feedbackMail(const QString& subject);
// The release notes: "QVPersonal", or "QVPersonalBeta" for a test version, in the page's
// address.
QUrl releaseNotes(bool testVersion);
}  // namespace SupportInfo
