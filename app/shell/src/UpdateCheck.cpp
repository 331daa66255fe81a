/*
 * Fetches an appcast feed, picks the highest version it offers and tells the user when that is
 * above the running one. A check starts on the user's request or, at most once per interval, in
 * the background; both share one network request at a time and end in onReplyFinished().
 * Background checks stay silent about errors, an up-to-date state and versions already announced,
 * while a requested check reports its outcome. The last check time and the last announced version
 * live in the user defaults, so these limits hold across launches.
 */
#include "shell/UpdateCheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include "shell/SoftwareUpdater.h"
#include "shell/VersionChecker.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SoftwareUpdate", english); }

constexpr int kTransferTimeoutMs = 30000;
constexpr qint64 kCheckIntervalSeconds = 86400;
constexpr auto kSparkleNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";

// The link comes from the feed and is later handed to the desktop to open, so only http and https
// addresses with a host pass; a "file:" link is refused.
bool IsWebPage(const QUrl& url) {
  return url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty();
}

// The version an item names: its short version first (what people read), else its version.
QString ItemVersion(const QString& shortVersion, const QString& version) {
  return shortVersion.trimmed().isEmpty() ? version.trimmed() : shortVersion.trimmed();
}
}  // namespace

// Reads the feed as a stream, collecting version and link between the start and end of an item and
// judging the item at its end. The highest version wins whatever the order of the items; of two
// equal ones the first stays.
std::optional<UpdateCheck::Offer> UpdateCheck::newestOffer(const QByteArray& feed) {
  QXmlStreamReader xml(feed);
  std::optional<Offer> newest;
  uint64_t newestValue = 0;
  bool inItem = false;
  QString shortVersion, version, link;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QStringView name = xml.name();
      if (name == u"item") {
        inItem = true;
        // Cleared for each item, so that one lacking a version or link does not inherit those of
        // the item before.
        shortVersion.clear();
        version.clear();
        link.clear();
      } else if (inItem && name == u"enclosure") {
        const QXmlStreamAttributes attributes = xml.attributes();
        // Attributes fill only what is still empty, whereas the elements below overwrite. An
        // element therefore takes precedence over the enclosure's attribute, whichever comes first
        // in the item.
        if (shortVersion.isEmpty()) shortVersion = attributes.value(kSparkleNamespace, "shortVersionString").toString();
        if (version.isEmpty()) version = attributes.value(kSparkleNamespace, "version").toString();
      } else if (inItem && name == u"shortVersionString" && xml.namespaceUri() == QLatin1String(kSparkleNamespace)) {
        shortVersion = xml.readElementText();
      } else if (inItem && name == u"version" && xml.namespaceUri() == QLatin1String(kSparkleNamespace)) {
        version = xml.readElementText();
      } else if (inItem && name == u"link" && xml.namespaceUri().isEmpty()) {
        link = xml.readElementText().trimmed();
      }
    } else if (xml.isEndElement() && xml.name() == u"item" && inItem) {
      inItem = false;
      const QString offered = ItemVersion(shortVersion, version);
      const QUrl page(link);
      const uint64_t value = VersionChecker::getValueFromVersion(offered);
      // A value of 0 means that no version could be read, as with an empty text.
      if (value == 0 || !IsWebPage(page) || value <= newestValue) continue;
      newestValue = value;
      newest = Offer{offered, page};
    }
  }
  // A feed that is not well formed to its end gives no offer, even if complete items were read
  // before the error.
  if (xml.hasError()) return std::nullopt;
  return newest;
}

UpdateCheck::UpdateCheck(UserDefaults& defaults, QObject* parent)
    : QObject(parent), mDefaults(defaults), mNetwork(new QNetworkAccessManager(this)) {}

UpdateCheck::~UpdateCheck() {
  // A check still under way ends without a word.
  if (!mReply) return;
  // abort() makes the reply emit finished() at once; disconnecting first keeps onReplyFinished()
  // from running on an object under destruction.
  mReply->disconnect(this);
  mReply->abort();
}

QUrl UpdateCheck::requestAddress() const {
  // The beta choice is read at each check: the user may have changed it since.
  QUrl address = !mFeed.isEmpty() ? mFeed
                                  : QUrl(VersionChecker::feedAddress(QString::fromLatin1(kFeedAddress),
                                                                     VersionChecker::currentAppVersionIsBeta(true, true, true),
                                                                     SoftwareUpdater(mDefaults).checksBetaVersions(), false));
  // Starting from the address's own query keeps parameters it already has; "vers" is added to
  // them.
  QUrlQuery query(address);
  query.addQueryItem("vers", QCoreApplication::applicationVersion());
  address.setQuery(query);
  return address;
}

void UpdateCheck::checkForUpdates() { start(true); }

// Returns whether a check was started. With a last check at 1000, a call at 87399 is 86399 seconds
// later and does nothing, while one at 87400 starts a check. A stored time of 0 counts as no check
// yet.
bool UpdateCheck::checkInBackgroundIfDue() {
  if (!SoftwareUpdater(mDefaults).automaticallyChecksForUpdates() || mReply) return false;
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const qint64 last = mDefaults.integerForKey(kLastCheckKey);
  // A last time in the future (a clock put back) does not put the checks off.
  if (last > 0 && last <= now && now - last < kCheckIntervalSeconds) return false;
  // The time is saved before the request is sent, so a check that fails also waits for the next
  // interval.
  mDefaults.setInteger(kLastCheckKey, now);
  start(false);
  return true;
}

void UpdateCheck::start(bool userAsked) {
  // One check at a time: a second request while one runs joins it.
  if (mReply) return;
  QNetworkRequest request(requestAddress());
  request.setTransferTimeout(kTransferTimeoutMs);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QStringLiteral("Quorval Search/%1").arg(QCoreApplication::applicationVersion()));
  mReply = mNetwork->get(request);
  QNetworkReply* reply = mReply;
  connect(reply, &QNetworkReply::finished, this, [this, reply, userAsked] { onReplyFinished(reply, userAsked); });
}

void UpdateCheck::onReplyFinished(QNetworkReply* reply, bool userAsked) {
  reply->deleteLater();
  // Released before any panel opens, so that the object no longer counts as busy while the user
  // reads it. The reply itself is deleted later because its own signal is running.
  mReply = nullptr;
  const bool received = reply->error() == QNetworkReply::NoError;
  const std::optional<Offer> newest = received ? newestOffer(reply->readAll()) : std::nullopt;
  const uint64_t running = VersionChecker::getValueFromVersion(QCoreApplication::applicationVersion());
  const bool newer = newest && VersionChecker::getValueFromVersion(newest->version) > running;
  if (newer) {
    const uint64_t announced = VersionChecker::getValueFromVersion(mDefaults.stringForKey(kLastNotifiedKey));
    // In the background a version is announced once: if 12.1 was announced and the feed still
    // offers 12.1, nothing appears, but 12.2 would be shown. A user's own request shows the offer
    // regardless.
    if (userAsked || VersionChecker::getValueFromVersion(newest->version) > announced) {
      mDefaults.setString(kLastNotifiedKey, newest->version);
      offer(*newest);
    }
  } else if (userAsked && !received) {
    ModernRunAlertPanel(Tr("Update Error!"),
                        Tr("An error occurred in retrieving update information. Please try again later."),
                        LocalizableTr::tr("Cancel"));
  } else if (userAsked) {
    ModernRunAlertPanel(Tr("You’re up-to-date!"), Tr("Quorval Search %@ is currently the newest version available."),
                        LocalizableTr::tr("OK"), QString(), QString(), {QCoreApplication::applicationVersion()});
  }
  // Reports that a newer version exists, even when it was not announced this time.
  emit checkFinished(newer);
}

void UpdateCheck::offer(const Offer& newer) {
  const int answer = ModernRunAlertPanel(
      Tr("A new version of Quorval Search is available!"),
      Tr("Quorval Search %@ is now available—you have %@. Install it with your system’s package manager, or open "
         "its download page."),
      Tr("Open Download Page"), Tr("Remind Me Later"), QString(),
      {newer.version, QCoreApplication::applicationVersion()});
  if (answer == 1) QDesktopServices::openUrl(newer.downloadPage);
}
