// UpdateCheck: asks the feed of new versions whether a version newer than the running one
// exists and, when one does, offers to open its download page (installing it is the package
// manager's job). The feed is read without blocking: the answer arrives later and the alert
// shows then. A check runs only when the user asks (Check for Updates…) or, once a day at
// start-up, when the user turned automatic checks on. Only the running version ("vers") is
// sent with the request. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class UserDefaults;

class UpdateCheck : public QObject {
  Q_OBJECT
public:
  // The release feed; its beta feed ends "_beta_appcast" (VersionChecker::feedAddress).
  static constexpr const char* kFeedAddress = "https://quorval.example.org/updates/QVPersonal_appcast";
  // When the last automatic check ran (seconds since 1970), so that it runs once a day.
  static constexpr const char* kLastCheckKey = "VersionCheckingLastCheckTime";
  // The newest version the automatic check announced: it is not announced again.
  static constexpr const char* kLastNotifiedKey = "VersionCheckerLastNotified";

  // One version the feed offers.
  struct Offer {
    QString version;
    QUrl downloadPage;
  };
  // The newest version of an appcast (RSS items with a "sparkle:shortVersionString" or
  // "sparkle:version", as elements or as attributes of the enclosure, and a "link" to the
  // download page). Items without a version, and links that are not http or https, are
  // passed over. None for a text that is not such a feed.
  static std::optional<Offer> newestOffer(const QByteArray& feed);

  // Asks the release feed, or the beta feed for a test version or when beta versions are
  // wanted; setFeedAddress gives another (a test's local server).
  explicit UpdateCheck(UserDefaults& defaults, QObject* parent = nullptr);
  ~UpdateCheck() override;
  void setFeedAddress(const QUrl& feed) { mFeed = feed; }
  // The address asked: the feed with the running version as "vers".
  QUrl requestAddress() const;

  // Checks now; every outcome is told (a newer version, none, a failure).
  void checkForUpdates();
  // When automatic checks are on and the last one is a day old or more: checks, and tells
  // only of a newer version not announced before. Answers whether a check started.
  bool checkInBackgroundIfDue();

signals:
  // The check ended (after its alert, if any): whether a newer version was found.
  void checkFinished(bool newerFound);

private:
  void start(bool userAsked);
  void onReplyFinished(QNetworkReply* reply, bool userAsked);
  void offer(const Offer& newer);

  UserDefaults& mDefaults;
  QNetworkAccessManager* mNetwork = nullptr;
  QNetworkReply* mReply = nullptr;
  QUrl mFeed;  // given by setFeedAddress; empty: the release or beta feed
};
