#include "qtestsupport/QtTestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qtestsupport {
namespace {
std::string sRoot;

QString ScreenshotFolder() {
#ifdef QUORVAL_SCREENSHOT_DIR
  return QStringLiteral(QUORVAL_SCREENSHOT_DIR);
#else
  const char* dir = std::getenv("QUORVAL_SCREENSHOT_DIR");
  return dir ? QString::fromLocal8Bit(dir) : QDir::tempPath();
#endif
}
}  // namespace

void PrepareEnvironment() {
  std::string base = std::filesystem::temp_directory_path().string() + "/quorval-qtest-XXXXXX";
  if (!mkdtemp(base.data())) std::abort();
  sRoot = base;
  const std::pair<const char*, const char*> folders[] = {
      {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
      {"XDG_CACHE_HOME", "/cache"},   {"XDG_RUNTIME_DIR", "/runtime"}};
  setenv("HOME", base.c_str(), 1);
  for (const auto& [var, sub] : folders) {
    std::string path = base + sub;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    setenv(var, path.c_str(), 1);
  }
  // Desktop entries and MIME defaults of the test come only from the private folders.
  setenv("XDG_DATA_DIRS", (base + "/data-dirs").c_str(), 1);
  // The shared MIME database (content types) is the system's, as on any desktop; only the
  // applications that open them are the test's.
  std::filesystem::create_directories(base + "/data-dirs");
  std::error_code linked;
  std::filesystem::create_directory_symlink("/usr/share/mime", base + "/data-dirs/mime", linked);
  setenv("XDG_CONFIG_DIRS", (base + "/config-dirs").c_str(), 1);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void CleanEnvironment() {
  if (std::getenv("QUORVAL_KEEP_TEST_FILES") || sRoot.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(sRoot, ec);
}

QString TestRoot() { return QString::fromStdString(sRoot); }

namespace {
// Saves `picture` as "<screenshots>/<name>.png": its path, or an empty string (and a warning)
// when there was nothing to save or the file could not be written.
QString SavePicture(const QPixmap& picture, const QString& name) {
  QDir().mkpath(ScreenshotFolder());
  const QString path = ScreenshotFolder() + "/" + name + ".png";
  QFile::remove(path);  // a picture of an earlier run is never taken for this one
  if (picture.isNull()) {
    qWarning("screenshot %s: nothing to save (an empty picture)", qPrintable(name));
    return {};
  }
  if (!picture.save(path)) {
    qWarning("screenshot %s: could not write %s", qPrintable(name), qPrintable(path));
    return {};
  }
  return path;
}
}  // namespace

QString SaveScreenshot(QWidget* widget, const QString& name) {
  return SavePicture(widget ? widget->grab() : QPixmap(), name);
}

QString SaveScreenShot(const QString& name) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return SavePicture(screen ? screen->grabWindow(0) : QPixmap(), name);
}

}  // namespace qtestsupport
