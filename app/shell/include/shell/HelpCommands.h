// HelpCommands: the About and Help menus' commands: the About window, Check for Updates, the
// help pages (shown in the application, one help window reused), the web pages (in the
// user's browser), the feedback mail (in the mail program) and the companion application's
// presentation. Owned by the shell controller; main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

class HelpWindow;
class UpdateCheck;
class WindowRegistry;

class HelpCommands {
public:
  // `windows` gives the About window its parent and must outlive this object.
  explicit HelpCommands(const WindowRegistry& windows);
  ~HelpCommands();

  void aboutBox();
  // The user guide; searchPatternHelp the search syntax page, at an anchor when given.
  void help();
  void searchPatternHelp(const QString& anchor = QString());
  // The help window while it is open, else null (it deletes itself when closed).
  HelpWindow* helpWindow() const;
  void closeHelpWindow();

  void gettingStarted();
  void goToWebSite();
  void quorvalDiscussionGroup();
  void releaseNotes();
  void sendMessageToSupport();
  // The companion mobile application's presentation, on its first page.
  void discoverSatchel();

  // Check for Updates…: asks the feed now and tells what it found.
  void checkForUpdates();
  UpdateCheck& updateCheck() { return *mUpdateCheck; }

private:
  HelpWindow* shownHelpWindow();

  const WindowRegistry& mWindows;
  std::unique_ptr<UpdateCheck> mUpdateCheck;
  QPointer<HelpWindow> mHelpWindow;
};
