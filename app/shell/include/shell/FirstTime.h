// FirstTime: the first-run assistant. When the local index has no enabled location yet, it
// greets the user with the welcome window, where folders are proposed (Documents ticked,
// Desktop and Pictures unticked, when they exist) and more can be added; the ticked ones
// become locations of the local index, and the first indexing is then shown in the progress
// window until its first pass is done, the disk is full, or the user chooses to search at
// once. "FirstTimeAssistantRun" is set as soon as the welcome window is left other than by
// quitting.
//
// Made by SearchCenterController::runFirstTime for one run and dropped afterwards. Both
// windows run modally (nested event loops: the engine's callbacks and the other windows'
// drawing go on). Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "searchcenter/QVTypes.h"

class FirstIndexingProgressWindow;
class QTimer;
class SearchCenterController;
class WelcomeWindow;

class FirstTime : public QObject {
  Q_OBJECT
 public:
  // `shell` must outlive the assistant.
  explicit FirstTime(SearchCenterController& shell);
  ~FirstTime() override;

  // The whole assistant (force: even when it ran before); returns when it is over. When the
  // user chose to quit, the application has been asked to terminate.
  void runFirstTime(bool force);

  // The folders proposed in the welcome window, in order, with their initial check state:
  // those of Documents (ticked), Desktop and Pictures that exist.
  struct ProposedFolder {
    QString path;
    bool ticked;
  };
  static std::vector<ProposedFolder> proposedFolders();

 private:
  // Step by step: the welcome window (false: the user quit), the folders added, the progress.
  bool runWelcome();
  void addLocations(const QStringList& folders);
  void runProgress(const QString& firstFolder);
  void refreshProgress();
  void abort();

  SearchCenterController& mShell;
  QVCollectionRef mCollection = nullptr;
  std::unique_ptr<WelcomeWindow> mWelcomeWnd;
  std::unique_ptr<FirstIndexingProgressWindow> mProgressWnd;
  QTimer* mProgressTimer = nullptr;
  QString mFirstFolderName;  // shown in the progress titles
  int32_t mBaseline = 0;
  bool mAborted = false;
};
