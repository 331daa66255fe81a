// Tips: short "did you know" tips in a window of their own (not modal): once per launch when
// due (never in the first week after the very first run, nor when turned off), and on
// demand from the Help menu. Tips come from the strings file "TipsData" of the
// application's resources; each names the products and the lowest system version it
// applies to, and they come in an order drawn once per run. "Remind Me Later" puts a tip
// off for a week; what was seen is kept in the user defaults ("tips"). The process-wide
// instance is `tips()`. Main thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

class Alert;

class Tips : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kWeek = 604800;

  static Tips& tips();
  // `tipsData`: the tips by key; `systemVersion`: "12", "12.1"… (the tips' minimum versions
  // are compared with it); `order`: the keys in the order to consider.
  Tips(QHash<QString, QString> tipsData, QString systemVersion, QStringList order);
  ~Tips() override;

  int countRelevantTips() const;
  // At launch: `hasRunBefore` NO starts the week without tips.
  void showTipAutomatically(bool hasRunBefore);
  // From the menu: the open tip comes to the front; with none left, "You have already seen
  // all the tips" offers to see them again.
  void showTipManually();
  // Answers whether a tip was shown (honouring the "show again" dates when asked).
  bool showTip(bool honorShowAgainDate);

  // Whether the tip applies, with its title and message.
  bool parseTip(const QString& key, QString* title, QString* message, QString* products,
                QString* minVersion) const;

  Alert* tipAlert() const;
  QString currentTipKey() const { return mTipKey; }

  // Seconds since 1970 (tests move it).
  static void setClockForTesting(qint64 (*clock)());

signals:
  void tipShown(const QString& key);

private:
  bool getNextTipHonoringShowAgainDate(bool honor);
  void tipButtonClicked(int code);
  void storePrefs();

  QPointer<Alert> mTipAlert;
  QHash<QString, QString> mTips;
  QString mSystemVersion;
  QStringList mTipKeys;
  int mTipIdx = 0;
  QString mTipKey, mTipTitle, mTipMessage;
  bool mDisableAnimation = false;
};
