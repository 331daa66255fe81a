/*
 * Turns a finished index archive into a catalogue entry and, if asked, an upload or a script run.
 * HandleArchive stores a copy of the settings under mSettingsLock and asks the engine for the
 * archive; ArchiveCreated later copies them out under the same lock, rewrites the catalogue, then
 * queues two upload requests or starts a script. A second lock, mUploaderMutex, guards the
 * uploader pointer, whose address the uploader also holds. StartUploader has to run before uploads
 * can be queued, and StopUploader, which the destructor calls too, waits until that pointer is
 * null.
 */
#include "core/IndexArchiver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "core/ScriptRunner.h"
#include "bedrock/CThread.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/StMutexLocker.h"
#include "lexon/Quorval.h"

namespace {

constexpr char kPackageSuffix[] = ".qvindex";
constexpr char kArchiveSuffix[] = ".qvarchive";

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

IndexArchiver::IndexArchiver(CPipe<std::exception*>* exceptionPipe,
                             CPipe<IndexerAction::Action>* actionPipe)
    : mExceptionPipe(exceptionPipe), mActionPipe(actionPipe) {}

IndexArchiver::~IndexArchiver() { StopUploader(); }

IndexArchiver::Settings IndexArchiver::SettingsOf(const std::string& packagePath,
                                                  const IndexSettings& s) {
  Settings out;
  out.packagePath = packagePath;
  out.archiveFolder = CUTFConverter::ToUTF8(s.ArchivePath);
  out.action = s.ArchiveAction;
  out.scriptPath = s.ArchiveActionScriptPath;
  out.server = s.ArchiveActionServer;
  out.user = s.ArchiveActionUsername;
  out.password = s.ArchiveActionPassword;
  out.port = s.ArchiveActionPort;
  out.uploadPath = s.ArchiveActionUploadPath;
  return out;
}

std::string IndexArchiver::ArchiveFileName(const std::string& packageName) {
  std::string name = packageName;
  // The suffix is 8 bytes, so 9 asks for at least one byte before it: "Main Index.qvindex" (18) is
  // cut to 10, while a bare ".qvindex" becomes ".qvindex.qvarchive".
  if (name.size() >= 9 && EndsWith(name, kPackageSuffix)) name.resize(name.size() - 8);
  return name + kArchiveSuffix;
}

std::string IndexArchiver::UploadPath(const std::string& path) {
  std::string out = path;
  // An empty path gets its one "/" here and then passes the test of the last character, so it does
  // not become "//".
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  if (out.back() != '/') out += '/';
  return out;
}

void IndexArchiver::UpdateCatalog(const std::string& folder) {
  if (!IsFolder(folder)) return;
  const std::string catalog = folder + "/" + kCatalogName;
  // Rewritten whole; private like the archives it lists.
  int fd = open(catalog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // The mode given to open counts only when the file is created; this also narrows a catalogue
  // that already existed with wider rights.
  fchmod(fd, 0600);
  std::string text;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() >= 11 && EndsWith(name, kArchiveSuffix)) text += name + "\n";
    }
    closedir(dir);
  }
  size_t done = 0;
  // write may take only part of the text or be interrupted by a signal; the loop goes on after the
  // bytes already written and gives up on other errors.
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
}

std::vector<std::string> IndexArchiver::ScriptArguments(const Settings& settings,
                                                        const std::string& localFolder,
                                                        const std::string& archiveName) {
  return {localFolder,
          archiveName,
          kCatalogName,
          settings.server,
          settings.user,
          std::string(),  // the password: in the environment, never on a command line
          settings.port > 0 ? std::to_string(settings.port) : std::string(),
          UploadPath(settings.uploadPath)};
}

void IndexArchiver::HandleArchive(Quorval& engine, const Settings& settings) {
  if (!IsFolder(settings.archiveFolder)) return;
  {
    // Stored before the engine is asked, because ArchiveCreated reads this copy on another thread.
    std::lock_guard<std::mutex> guard(mSettingsLock);
    mRunSettings = settings;
  }
  // Trailing slashes go first, so that "/a/Main.qvindex/" gives the name "Main.qvindex" and not an
  // empty one.
  std::string package = settings.packagePath;
  while (package.size() > 1 && package.back() == '/') package.pop_back();
  const size_t slash = package.rfind('/');
  const std::string packageName = slash == std::string::npos ? package : package.substr(slash + 1);
  std::string folder = settings.archiveFolder;
  if (folder.back() != '/') folder += '/';
  engine.Archives().Archive((folder + ArchiveFileName(packageName)).c_str());
}

void IndexArchiver::ArchiveCreated(Quorval*, const char* archivePathUtf8) {
  if (!archivePathUtf8) return;
  Settings settings;
  {
    std::lock_guard<std::mutex> guard(mSettingsLock);
    settings = mRunSettings;
  }
  // Done before the upload or script starts, so the catalogue they take already lists the new
  // archive.
  UpdateCatalog(settings.archiveFolder);
  const std::string path = archivePathUtf8;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

  if (settings.action >= 1000 && settings.action <= 1005) {
    ArchiveUploader::ArchiveUploaderParam request;
    request.localFolder = folder;
    request.fileName = name;
    request.kind = settings.action;
    request.server = settings.server;
    request.user = settings.user;
    request.password = settings.password;
    request.port = settings.port;
    request.uploadPath = UploadPath(settings.uploadPath);
    // Held over both puts, so StopUploader cannot begin its abort between the archive and its
    // catalogue.
    StMutexLocker lock(mUploaderMutex);
    if (!mUploader) return;
    try {
      mUploader->RequestPipe().Put(request);
      request.fileName = kCatalogName;  // the catalogue follows the archive
      mUploader->RequestPipe().Put(request);
    } catch (...) {
      // The uploader is being stopped: the archive stays in its folder.
    }
  } else if (settings.action >= 1100 && !settings.scriptPath.empty()) {
    // Actions below 1000 and from 1006 to 1099 match neither branch and end with the catalogue.
    ScriptRunner::Request run;
    run.scriptPath = settings.scriptPath;
    run.arguments = ScriptArguments(settings, folder, name);
    run.password = settings.password;
    run.logPath = settings.packagePath + "/" + ScriptRunner::kLogName;
    run.actionPipe = mActionPipe;
    ScriptRunner::RunScript(run);
  }
}

void IndexArchiver::Abort(Quorval* engine, const Settings& settings) {
  if (engine) engine->Archives().AbortArchive();
  {
    StMutexLocker lock(mUploaderMutex);
    if (mUploader) mUploader->AbortTransfers();
  }
  ScriptRunner::AbortAll();
  // Comes last, so the catalogue lists what the folder holds after the stops were requested.
  if (!settings.archiveFolder.empty()) UpdateCatalog(settings.archiveFolder);
}

void IndexArchiver::StartUploader() {
  StMutexLocker lock(mUploaderMutex);
  if (mUploader) return;
  // The uploader gets the addresses of the pointer and its mutex; this class itself never assigns
  // mUploader after its null start.
  auto* uploader = new ArchiveUploader(&mUploader, &mUploaderMutex, mExceptionPipe, mActionPipe);
  uploader->Start();
}

void IndexArchiver::StopUploader() {
  {
    StMutexLocker lock(mUploaderMutex);
    if (!mUploader) return;
    mUploader->Abort();
  }
  // Waits for the uploader to null the pointer. The lock is released during each 0.01 s sleep so
  // that it can; there is no time limit.
  for (;;) {
    {
      StMutexLocker lock(mUploaderMutex);
      if (!mUploader) return;
    }
    CThread::Sleep(0.01);
  }
}

ArchiveUploader* IndexArchiver::GetArchiveUploader() {
  StMutexLocker lock(mUploaderMutex);
  return mUploader;
}
