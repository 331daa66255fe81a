// HelpCommands: the About window, the help window, the web pages and the feedback mail.
#include "shell/HelpCommands.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QRandomGenerator>
#include <QUrl>

#include "shell/AboutBox.h"
#include "shell/HelpWindow.h"
#include "shell/SatchelFeatures.h"
#include "shell/SupportInfo.h"
#include "shell/UpdateCheck.h"
#include "shell/VersionChecker.h"
#include "shell/WindowRegistry.h"
#include "toolkit/UserDefaults.h"

namespace {
// The key is looked up in the support settings, not shown to the user; the callers' strings must
// match the entries there exactly.
void OpenSettingsAddress(const char* key) { QDesktopServices::openUrl(QUrl(SupportInfo::settingsString(key))); }
}  // namespace

HelpCommands::HelpCommands(const WindowRegistry& windows)
    : mWindows(windows), mUpdateCheck(std::make_unique<UpdateCheck>(UserDefaults::standardUserDefaults())) {}

HelpCommands::~HelpCommands() = default;

void HelpCommands::aboutBox() {
  const auto& searchWindows = mWindows.searchWindows();
  // The last window in the list becomes the parent; with no search window open the box stands
  // alone. Each call makes a new box, which frees itself on closing.
  auto* box = new AboutBox(searchWindows.empty() ? nullptr : searchWindows.back()->window());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  box->raise();
  box->activateWindow();
}

HelpWindow* HelpCommands::helpWindow() const { return mHelpWindow.data(); }

HelpWindow* HelpCommands::shownHelpWindow() {
  // HelpWindow deletes itself when closed, so the pointer is tested on each call and a fresh
  // window is made once the old one is gone. While it is open, both help commands reuse it and
  // just change the page.
  if (!mHelpWindow) mHelpWindow = new HelpWindow;
  return mHelpWindow;
}

void HelpCommands::help() { shownHelpWindow()->showPage(HelpWindow::userGuidePage()); }

void HelpCommands::searchPatternHelp(const QString& anchor) {
  shownHelpWindow()->showPage(HelpWindow::searchPatternHelpPage(), anchor);
}

void HelpCommands::closeHelpWindow() {
  // Deleted directly instead of closed, so it is gone when this returns.
  if (mHelpWindow) delete mHelpWindow;
}

void HelpCommands::gettingStarted() { OpenSettingsAddress("Quorval getting started URL"); }

void HelpCommands::goToWebSite() { OpenSettingsAddress("Quorval web site"); }

void HelpCommands::quorvalDiscussionGroup() { OpenSettingsAddress("Quorval user forum"); }

void HelpCommands::releaseNotes() {
  // Whether the running version counts as a beta decides what is asked of SupportInfo.
  QDesktopServices::openUrl(SupportInfo::releaseNotes(VersionChecker::currentAppVersionIsBeta(true, true, true)));
}

void HelpCommands::sendMessageToSupport() {
  QRandomGenerator random(quint32(QDateTime::currentSecsSinceEpoch()));
  // The function passed in returns a number from 0 up to, but not including, n: for 10 it gives 0
  // to 9.
  const QString subject = SupportInfo::ticketSubject([&random](int n) { return int(random.bounded(n)); });
  QDesktopServices::openUrl(SupportInfo::feedbackMail(subject));
}

void HelpCommands::discoverSatchel() { SatchelFeatures::run(0); }

void HelpCommands::checkForUpdates() { mUpdateCheck->checkForUpdates(); }
