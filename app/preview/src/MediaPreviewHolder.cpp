/*
 * Shows one sound or video file with a play button, a position slider and a time display. The
 * player is made by the first showFile, so the other methods must cope with there being none. Its
 * signals update button, slider and time, while the button and slider act on the player alone and
 * wait for those signals to change the display.
 */
#include "preview/MediaPreviewHolder.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeDatabase>
#include <QMediaPlayer>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("PreviewController", text); }
}  // namespace

MediaPreviewHolder::MediaPreviewHolder(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  mVideo = new QVideoWidget(this);
  mVideo->setAccessibleName(Tr("Video"));
  layout->addWidget(mVideo, 1);
  mSoundBox = new QWidget(this);
  auto* soundLayout = new QVBoxLayout(mSoundBox);
  soundLayout->addStretch();
  mSoundIcon = new QLabel(mSoundBox);
  mSoundIcon->setAlignment(Qt::AlignCenter);
  mSound = new QLabel(mSoundBox);
  mSound->setAlignment(Qt::AlignCenter);
  mSound->setTextFormat(Qt::PlainText);
  soundLayout->addWidget(mSoundIcon);
  soundLayout->addWidget(mSound);
  soundLayout->addStretch();
  layout->addWidget(mSoundBox, 1);
  mSoundBox->hide();
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(6, 4, 6, 4);
  mPlay = new QToolButton(this);
  mPosition = new QSlider(Qt::Horizontal, this);
  mPosition->setAccessibleName(Tr("Playback Position"));
  bar->addWidget(mPlay);
  bar->addWidget(mPosition, 1);
  mTime = new QLabel(this);
  bar->addWidget(mTime);
  layout->addLayout(bar);

  connect(mPlay, &QToolButton::clicked, this, [this] {
    if (!mPlayer) return;
    if (mPlayer->playbackState() == QMediaPlayer::PlayingState)
      mPlayer->pause();
    else
      mPlayer->play();
  });
  // sliderMoved comes only from the user's dragging, so the setValue calls that follow playback do
  // not seek.
  connect(mPosition, &QSlider::sliderMoved, this, [this](int ms) {
    if (mPlayer) mPlayer->setPosition(ms);
  });
  updatePlayButton();
}

MediaPreviewHolder::~MediaPreviewHolder() {
  // Stopping changes the playback state, which updates the button, so it is done while the child
  // widgets still exist.
  if (mPlayer) mPlayer->stop();
}

// Returns the same player on each call; the signals are connected only when it is made.
QMediaPlayer* MediaPreviewHolder::makePlayer() {
  if (mPlayer) return mPlayer;
  mPlayer = new QMediaPlayer(this);
  mAudio = new QAudioOutput(this);
  mPlayer->setAudioOutput(mAudio);
  mPlayer->setVideoOutput(mVideo);
  connect(mPlayer, &QMediaPlayer::playbackStateChanged, this, &MediaPreviewHolder::updatePlayButton);
  connect(mPlayer, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
    // The slider counts milliseconds as int, which reaches to about 24 days.
    mPosition->setRange(0, int(ms));
    updateTime();
  });
  connect(mPlayer, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
    // While the user holds the slider, playback does not pull it away.
    if (!mPosition->isSliderDown()) mPosition->setValue(int(ms));
    updateTime();
  });
  return mPlayer;
}

void MediaPreviewHolder::showFile(const QString& path, bool video) {
  // makePlayer also guarantees mPlayer for the rest of this method. The previous file stops before
  // the display changes.
  makePlayer()->stop();
  mPosition->setValue(0);
  mVideo->setVisible(video);
  mSoundBox->setVisible(!video);
  if (!video) {
    const QIcon icon =
        QIcon::fromTheme(QMimeDatabase().mimeTypeForFile(path).iconName(), QIcon::fromTheme("audio-x-generic"));
    mSound->setText(QFileInfo(path).fileName());
    mSoundIcon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(96, 96));
    mSound->setAccessibleName(QFileInfo(path).fileName());
  }
  // Only loads the file: playback waits for the button.
  mPlayer->setSource(QUrl::fromLocalFile(path));
}

void MediaPreviewHolder::clear() {
  // Without a loaded file there is nothing to stop, and a player is not made just for this.
  if (!mPlayer || mPlayer->source().isEmpty()) return;
  mPlayer->stop();
  mPlayer->setSource(QUrl());
}

QUrl MediaPreviewHolder::source() const { return mPlayer ? mPlayer->source() : QUrl(); }

void MediaPreviewHolder::updatePlayButton() {
  const bool playing = mPlayer && mPlayer->playbackState() == QMediaPlayer::PlayingState;
  mPlay->setText(playing ? Tr("Pause") : Tr("Play"));
  mPlay->setAccessibleName(mPlay->text());
}

QString MediaPreviewHolder::timeText() const { return mTime->text(); }

void MediaPreviewHolder::updateTime() {
  // Minutes are not split into hours and seconds have two digits: 83500 ms give "1:23", and
  // 3725000 ms give "62:05".
  auto clock = [](qint64 ms) {
    const qint64 seconds = ms / 1000;
    return QString("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
  };
  mTime->setText(mPlayer ? clock(mPlayer->position()) + " / " + clock(mPlayer->duration()) : QString());
}
