/*
 * Does the one-time work of a start after an upgrade: asks about old indices, deletes old logs and
 * repairs file permissions. Flags in UserDefaults record what has been done, so that a question or
 * cleanup is not repeated. handleOldIndex does not rebuild anything itself; it stores a request
 * under "rebuildIndexAtStartup" and answers whether the start may go on. The permission repair
 * keeps no flag and looks at the file's current state at each call.
 */
#include "shell/StartupChecks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

#include "bedrock/CFileSpec.h"
#include "shell/ExecuteSubprocess.h"
#include "shell/RegexExtraction.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/FileContextual.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchCenterController", english); }

// The alerts of an upgrade: the default button first; answers whether it was pressed.
QString SupportFolder() {
  return QString::fromStdString(CFileSpec(CBasicFileSpec::kUserAppSupport, "").GetFullPath()) + "/Quorval";
}

// Any answer but the first button, including a closed alert, counts as a no.
bool Ask(const QString& title, const QString& details, const QString& first, const QString& second) {
  return AlertFixWidth::runModalAlertWithMessage(title, details, first, second, QString()) == Alert::FirstButton;
}
}  // namespace

StartupChecks::StartupChecks(UserDefaults& defaults) : mDefaults(defaults) {}

// Answers false when the user chose to quit. The version flags are then still unset, so the next
// start asks the same question again.
bool StartupChecks::handleOldIndex(const QString& version) {
  // The flags are read before anything is decided, because the loop near the end sets them all.
  const bool hasRun = mDefaults.boolForKey("FirstTimeAssistantRun");
  const bool flag5 = mDefaults.boolForKey("Quorval5FlagV2");
  const bool flag51 = mDefaults.boolForKey("Quorval5.1Flag");
  const bool flag65 = mDefaults.boolForKey("Quorval6.5Flag");
  const bool flag71 = mDefaults.boolForKey("Quorval 7.1 Flag");
  const bool flag75 = mDefaults.boolForKey("Quorval 7.5 Flag");
  mDefaults.removeObjectForKey("ForceStoreContents");
  // Without an earlier run there is no old index to ask about, but the flags are still written
  // below, so a new installation is not asked at its next start.
  if (hasRun) {
    const QString folder = QStringLiteral("Quorval");
    // The branches run from the oldest state to the newest and at most one question is asked. With
    // only the 5 flag the index is updated; with neither the 5 nor the 5.1 flag it is rebuilt;
    // with 5.1 but not 6.5 just the compatibility note appears.
    if (!flag51 && flag5) {
      if (!Ask(Tr("Update index for Quorval 5.1 and later?"),
               TextFormat::fill(Tr("Your index needs to be updated for Quorval 5.1 and later. This may slow down "
                                   "your machine for a few minutes or more, but you can still use Quorval during "
                                   "this process, and your index will still be usable with Quorval 5.0.2; you may "
                                   "want to backup the “%@” folder before proceeding."),
                                {folder}),
               Tr("Update"), LocalizableTr::tr("Quit"))) {
        // Shows the folder that the question proposes to back up.
        RevealInFinder(SupportFolder());
        return false;
      }
    } else if (!flag51 && !flag5) {
      if (!Ask(Tr("Rebuild index for Quorval 5.1 and later?"),
               TextFormat::fill(Tr("Your index needs to be rebuilt for Quorval 5. This can take a while, and once "
                                   "done, the index will no longer work with previous versions, so you may want to "
                                   "backup the “%@” folder before proceeding."),
                                {folder}),
               Tr("Rebuild"), LocalizableTr::tr("Quit"))) {
        return false;
      }
      mDefaults.setBool("rebuildIndexAtStartup", true);
    } else if (!flag65) {
      if (!Ask(Tr("Note about index compatibility"),
               Tr("Indices created by previous versions of Quorval will continue to work with no change.\nHowever, "
                  "indices created (or rebuilt) with version 6.5 or later will not be compatible with previous "
                  "Quorval versions."),
               LocalizableTr::tr("Continue"), LocalizableTr::tr("Quit"))) {
        return false;
      }
    } else if (!flag75) {
      // Someone who already had 7.1 gets the shorter list of gains.
      const QString gains = flag71 ? Tr(" (e.g. filtering Spotlight attributes)")
                                   : Tr(" (e.g. filtering Spotlight attributes, searching for more non-roman "
                                        "languages, symbols, emojis…)");
      // Later does not stop the start, unlike Quit above. The flags are set all the same, so this
      // advice comes only once.
      if (Ask(Tr("It is recommended that you rebuild your indices"),
              TextFormat::fill(Tr("To benefit from improvements in version 7.5%@, your indices need to be "
                                  "rebuilt.\n\nHowever, you may alternatively do this later."),
                               {gains}),
              Tr("Rebuild Now"), Tr("Later"))) {
        mDefaults.setBool("rebuildIndexAtStartup", true);
      }
    }
  }
  for (const char* flag : {"Quorval4Flag", "QuorvalPersonal4.1Flag", "Quorval5FlagV2", "Quorval5.1Flag",
                           "Quorval6.5Flag", "Quorval 7.1 Flag", "Quorval 7.5 Flag"}) {
    mDefaults.setBool(flag, true);
  }
  // The pattern needs at least two numbers joined by dots: "7.5.2" is found whole, while "8" gives
  // no match and skips the loop.
  QString numbers = extractFirstCapturingGroupOfFirstOccurenceOfRegexInString(R"(((?:\d+\.)+\d+))", version, false)
                        .value_or(QString());
  // Sets a flag for the version and for each shorter form: "7.5.2" marks 7.5.2, then 7.5, then 7,
  // and ends when no dot is left.
  while (!numbers.isEmpty()) {
    mDefaults.setBool(QString("Quorval %1 Flag").arg(numbers), true);
    const qsizetype dot = numbers.lastIndexOf(u'.');
    numbers = dot < 0 ? QString() : numbers.left(dot);
  }
  mDefaults.synchronize();
  return true;
}

void StartupChecks::cleanupOldLogFiles(const QString& folder) {
  if (mDefaults.boolForKey("OldLogsCleanedUp")) return;
  const QDir dir(folder);
  for (const QFileInfo& file : dir.entryInfoList({"QuorvalCrawler*.log", "QuorvalIndexer*.log"}, QDir::Files)) {
    // This name matches the second pattern too, but the file is to be kept.
    if (file.fileName() == QLatin1String("QuorvalIndexer temp.log")) continue;
    QFile::remove(file.absoluteFilePath());  // a file that cannot go stays; the flag is set all the same
  }
  mDefaults.setBool("OldLogsCleanedUp", true);
}

// Compares the present mode and owner with the wanted ones and starts chmod or chown only where
// they differ, so a file that is already right costs one stat call.
void StartupChecks::setReadWriteFilePermissionsForFile(const QString& rawPath, bool forAll,
                                                       bool disableWriteForOther, bool setOwner) {
  // Dropping only the tilde keeps the slash: "~/a" becomes the home folder plus "/a".
  const QString path = rawPath.startsWith("~/") ? QDir::homePath() + rawPath.mid(1) : rawPath;
  struct stat st {};
  // A path that does not exist, or can't be examined, is left alone.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return;
  const bool folder = S_ISDIR(st.st_mode);
  // A folder needs the execute bit to be entered; a plain file does not.
  const mode_t search = folder ? S_IXUSR : 0;
  mode_t needed = S_IRUSR | S_IWUSR | search;
  if (forAll) needed |= S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH | (folder ? S_IXGRP | S_IXOTH : 0);
  // All the needed bits must be present, extra ones do no harm: a file with mode 0644 passes for
  // the owner alone but fails with forAll, which needs 0666.
  bool right = (st.st_mode & needed) == needed;
  // Here extra bits do matter: 0664 has the owner's rights but lets the group write, so it counts
  // as wrong. With forAll this request is ignored.
  if (!forAll && disableWriteForOther && (st.st_mode & (S_IWGRP | S_IWOTH))) right = false;
  const bool ownedByOther = setOwner && st.st_uid != ::geteuid();
  // A file of another user can be changed only with administrator rights.
  SubprocessOptions options;
  options.timeout = 10;
  options.prompt = TextFormat::fill(Tr("Quorval needs to repair disk permissions on %@."), {path});
  if (ownedByOther) options.rightPaths = {path};
  if (!right) {
    // The modes mirror the test above. The capital X adds the execute bit to folders and to files
    // that already have one, so plain documents don't become executable.
    const QString mode = forAll ? "a+rwX" : disableWriteForOther ? "u+rwX,go-w" : "u+rwX";
    ExecuteSubprocess("/bin/chmod", {mode, path}, options);
  }
  // Only the user is changed, to the effective one of this process; the group stays.
  if (ownedByOther) ExecuteSubprocess("/usr/bin/chown", {QString::number(::geteuid()), path}, options);
}
