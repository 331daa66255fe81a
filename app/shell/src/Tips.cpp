/*
 * Shows "Did You Know?" tips one at a time in a non-modal alert and remembers in the user defaults
 * which were seen, which should return later and whether tips appear at launch. The tips are drawn
 * in a random order, and an index moves through that order for as long as the object lives. Both
 * entry points, the automatic and the manual one, go through showTip(), which looks for the next
 * tip that fits this product and system. The alert's finished signal leads to tipButtonClicked(),
 * which saves the answer and may ask for the next tip.
 */
#include "shell/Tips.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include "shell/SupportInfo.h"
#include "toolkit/Alert.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/StringsFile.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("Tips", english); }
constexpr const char* kIgnoreAlerts = "ignoreAlertsDict";
constexpr const char* kTipsOff = "did you know tips";
constexpr const char* kTipsPrefs = "tips";
constexpr const char* kNotBefore = "tips do not show before";

qint64 SystemClock() { return QDateTime::currentSecsSinceEpoch(); }
// The clock is shared by all Tips objects; setClockForTesting() swaps it, and null brings the
// system clock back.
qint64 (*sClock)() = &SystemClock;

UserDefaults& Defaults() { return UserDefaults::standardUserDefaults(); }

QString ShownKey(const QString& key) { return key + " - shown"; }
QString ShowAgainKey(const QString& key) { return key + " - show again"; }

CPropertyList::Dictionary TipsPrefs() {
  return Defaults().dictionaryForKey(kTipsPrefs).value_or(CPropertyList::Dictionary());
}

// Only the presence of the entry counts; its value is not looked at.
bool TipsOffAtLaunch() {
  const auto ignored = Defaults().dictionaryForKey(kIgnoreAlerts);
  return ignored && ignored->count(kTipsOff);
}

// The version numbers of "12", "12.1" or "12.1.3"; nullopt when the text is not one.
std::optional<std::array<int, 3>> VersionNumbers(const QString& text) {
  static const QRegularExpression sVersion(R"(^(\d+)(?:\.(\d+))?(?:\.(\d+))?$)");
  const QRegularExpressionMatch m = sVersion.match(text);
  if (!m.hasMatch()) return std::nullopt;
  // A missing group is captured as empty text and becomes 0, so "12" gives {12, 0, 0}.
  return std::array<int, 3>{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
}

QStringList Shuffled(QStringList keys) {
  // Position i is swapped with one drawn from i to the end. With four keys and i = 1, bounded(3)
  // gives 0 to 2, so the partner is 1, 2 or 3. The last position has no choice left, which is why
  // the loop stops before it.
  for (qsizetype i = 0; i + 1 < keys.size(); ++i) keys.swapItemsAt(i, i + QRandomGenerator::global()->bounded(keys.size() - i));
  return keys;
}

QHash<QString, QString> TipsData() {
  return StringsFile::dictionaryWithContentsOfStringsFileAtPath(":/TipsData.strings").value_or(QHash<QString, QString>());
}
}  // namespace

Tips& Tips::tips() {
  // The object is held by a plain static pointer, so its destructor does not run at exit, when the
  // application's widgets may be gone.
  static Tips* sTips = [] {
    QHash<QString, QString> data = TipsData();
    QStringList keys = data.keys();
    keys.sort();  // a fixed start, then drawn
    return new Tips(std::move(data), QSysInfo::productVersion(), Shuffled(keys));
  }();
  return *sTips;
}

Tips::Tips(QHash<QString, QString> tipsData, QString systemVersion, QStringList order)
    : mTips(std::move(tipsData)), mSystemVersion(std::move(systemVersion)), mTipKeys(std::move(order)) {}

Alert* Tips::tipAlert() const { return mTipAlert.data(); }

Tips::~Tips() {
  if (mTipAlert) delete mTipAlert;
}

void Tips::setClockForTesting(qint64 (*clock)()) { sClock = clock ? clock : &SystemClock; }

// A tip's text is "products/minimum version" on the first line, the title on the second and the
// message on the rest. Returns whether the tip suits this product and system. With at least three
// lines the outputs are filled before that is decided, so they may be set although the result is
// false; null outputs are skipped.
bool Tips::parseTip(const QString& key, QString* title, QString* message, QString* products, QString* minVersion) const {
  const QString text = mTips.value(key);
  const QStringList lines = text.split(u'\n');
  if (lines.size() < 3) return false;
  const QStringList header = lines[0].split(u'/');
  const QString tipProducts = header.value(0).trimmed();
  const QString tipVersion = header.value(1).trimmed();
  if (products) *products = tipProducts;
  if (minVersion) *minVersion = tipVersion;
  if (title) *title = lines[1];
  if (message) *message = lines.mid(2).join(u'\n');
  const bool forUs = tipProducts == "*" || tipProducts.split(u',').contains("perso");
  if (!forUs) return false;
  if (tipVersion == "*") return true;
  const auto wanted = VersionNumbers(tipVersion);
  if (!wanted) return true;  // a version that cannot be read does not hold the tip back
  const auto running = VersionNumbers(mSystemVersion).value_or(std::array<int, 3>{0, 0, 0});
  // Arrays compare from the first number on: a tip for 12.1 ({12, 1, 0}) is held back on 12.0.5
  // and shown on 12.1 or 13. A system version that cannot be read counts as 0.0.0 and so holds
  // back tips that ask for more.
  return *wanted <= running;
}

// Counts the tips that suit this system, whether or not they were seen.
int Tips::countRelevantTips() const {
  int count = 0;
  for (const QString& key : mTipKeys) count += parseTip(key, nullptr, nullptr, nullptr, nullptr) ? 1 : 0;
  return count;
}

// Moves on to the next suitable tip that was never shown or whose reminder is due, and stores it
// in the mTip members. Returns false at the end of the order, leaving those members as they were.
bool Tips::getNextTipHonoringShowAgainDate(bool honor) {
  const CPropertyList::Dictionary prefs = TipsPrefs();
  const qint64 now = sClock();
  while (mTipIdx < mTipKeys.size()) {
    // The index advances before the tests, so a tip passed over now is not looked at again until
    // "See Again" resets the index.
    const QString key = mTipKeys[mTipIdx++];
    QString title, message;
    if (!parseTip(key, &title, &message, nullptr, nullptr)) continue;
    const auto shown = prefs.find(ShownKey(key).toStdString());
    const bool wasShown = shown != prefs.end() && shown->second.AsBool().value_or(false);
    const auto again = prefs.find(ShowAgainKey(key).toStdString());
    std::optional<qint64> showAgain;
    // Without `honor`, a reminder date of any value is replaced by one second ago, so a postponed
    // tip is due at once. A tip that was seen and has no reminder stays out in both cases.
    if (again != prefs.end() && again->second.AsDate()) showAgain = honor ? again->second.AsDate()->seconds : now - 1;
    if (!wasShown || (showAgain && now >= *showAgain)) {
      mTipKey = key;
      mTipTitle = title;
      mTipMessage = message;
      return true;
    }
  }
  return false;
}

void Tips::showTipAutomatically(bool hasRunBefore) {
  const qint64 now = sClock();
  // On a first run the date lies kWeek seconds ahead, so the comparison below ends this call and
  // later launches until then.
  if (!hasRunBefore) Defaults().setObject(kNotBefore, CPropertyList::MakeDate({now + kWeek}));
  const auto notBefore = Defaults().objectForKey(kNotBefore);
  if (notBefore && notBefore->AsDate() && now < notBefore->AsDate()->seconds) return;
  if (TipsOffAtLaunch()) return;
  showTip(true);
}

// A tip already on screen is brought to the front instead of opening a second one. When no tip is
// left, the user may start over, which needs both the stored marks cleared and the index set back
// to 0.
void Tips::showTipManually() {
  if (mTipAlert) {
    mTipAlert->raise();
    mTipAlert->activateWindow();
    return;
  }
  if (showTip(false)) return;
  const int answer = AlertFixWidth::runModalAlertWithMessage(Tr("You have already seen all the tips"),
                                                             Tr("Do you want to see them again?"), Tr("See Again"),
                                                             LocalizableTr::tr("Cancel"), QString());
  if (answer != Alert::FirstButton) return;
  Defaults().setObject(kTipsPrefs, CPropertyList::MakeDictionary({}));
  mTipIdx = 0;
  showTip(false);
}

// Returns false, with nothing shown, when no tip is left.
bool Tips::showTip(bool honorShowAgainDate) {
  if (!getNextTipHonoringShowAgainDate(honorShowAgainDate)) return false;
  auto alert = AlertFixWidth::alertWithMessage(mTipTitle, mTipMessage, LocalizableTr::tr("Cancel"), Tr("Tell Me How"),
                                               Tr("Remind Me Later"));
  alert->addButtonWithTitle(Tr("Next Tip"));
  alert->setObjectName("tipAlert");
  alert->setWindowTitle(Tr("Did You Know?"));
  alert->setAlertStyle(Alert::InformationalStyle);
  alert->setShowsSuppressionButton(true);
  alert->suppressionButton()->setText(Tr("Do not show tips on launch"));
  alert->suppressionButton()->setChecked(TipsOffAtLaunch());
  AlertFixWidth::setDefaultButton(*alert, Alert::FirstButton, Alert::FirstButton, true);
  alert->layoutAlert();
  alert->buttons().front()->setText(LocalizableTr::tr("Close"));
  alert->setModal(false);
  // The alert outlives this function because it is not modal. This object owns it from here on:
  // tipButtonClicked() or the destructor disposes of it.
  mTipAlert = alert.release();
  connect(mTipAlert, &QDialog::finished, this, &Tips::tipButtonClicked);
  mTipAlert->show();
  mTipAlert->raise();
  mTipAlert->activateWindow();
  mDisableAnimation = false;
  emit tipShown(mTipKey);
  return true;
}

// Any answer marks the tip as seen. "Remind Me Later" also sets a return date, while the other
// answers remove an earlier one.
void Tips::tipButtonClicked(int code) {
  Alert* alert = mTipAlert;
  if (!alert) return;
  alert->hide();
  CPropertyList::Dictionary prefs = TipsPrefs();
  prefs[ShownKey(mTipKey).toStdString()] = CPropertyList::Bool(true);
  if (code == Alert::ThirdButton) {
    prefs[ShowAgainKey(mTipKey).toStdString()] = CPropertyList::MakeDate({sClock() + kWeek});
  } else {
    if (code == Alert::SecondButton) {
      const QUrl page(TextFormat::fill(SupportInfo::settingsString("Tips URL"), {mTipKey}));
      // The page is opened from the event loop, after this handler has put the alert away; the
      // address is captured by value because the local is gone by then.
      QTimer::singleShot(0, this, [page] { QDesktopServices::openUrl(page); });
    }
    prefs.erase(ShowAgainKey(mTipKey).toStdString());
  }
  Defaults().setObject(kTipsPrefs, CPropertyList::MakeDictionary(std::move(prefs)));
  CPropertyList::Dictionary ignored = Defaults().dictionaryForKey(kIgnoreAlerts).value_or(CPropertyList::Dictionary());
  if (alert->suppressionButton() && alert->suppressionButton()->isChecked()) {
    ignored[kTipsOff] = CPropertyList::Integer(1000);
  } else {
    ignored.erase(kTipsOff);
  }
  Defaults().setObject(kIgnoreAlerts, CPropertyList::MakeDictionary(std::move(ignored)));
  // Cleared before the next tip is requested: showTipManually() would otherwise raise this old
  // alert and stop there. The deletion is deferred because the alert is still emitting the signal
  // that led here.
  mTipAlert = nullptr;
  alert->deleteLater();
  // The fourth button, "Next Tip", which showTip() adds after the three standard ones.
  if (code == Alert::FirstButton + 3) {
    mDisableAnimation = true;
    showTipManually();
  }
}
