#include "preview/MediaPreviewHolder.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QHBoxLayout>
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
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(6, 4, 6, 4);
  mPlay = new QToolButton(this);
  mPosition = new QSlider(Qt::Horizontal, this);
  mPosition->setAccessibleName(Tr("Playback Position"));
  bar->addWidget(mPlay);
  bar->addWidget(mPosition, 1);
  layout->addLayout(bar);

  connect(mPlay, &QToolButton::clicked, this, [this] {
    if (!mPlayer) return;
    if (mPlayer->playbackState() == QMediaPlayer::PlayingState) mPlayer->pause();
    else mPlayer->play();
  });
  connect(mPosition, &QSlider::sliderMoved, this, [this](int ms) {
    if (mPlayer) mPlayer->setPosition(ms);
  });
  updatePlayButton();
}

MediaPreviewHolder::~MediaPreviewHolder() {
  if (mPlayer) mPlayer->stop();
}

QMediaPlayer* MediaPreviewHolder::makePlayer() {
  if (mPlayer) return mPlayer;
  mPlayer = new QMediaPlayer(this);
  mAudio = new QAudioOutput(this);
  mPlayer->setAudioOutput(mAudio);
  mPlayer->setVideoOutput(mVideo);
  connect(mPlayer, &QMediaPlayer::playbackStateChanged, this, &MediaPreviewHolder::updatePlayButton);
  connect(mPlayer, &QMediaPlayer::durationChanged, this, [this](qint64 ms) { mPosition->setRange(0, int(ms)); });
  connect(mPlayer, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
    if (!mPosition->isSliderDown()) mPosition->setValue(int(ms));
  });
  return mPlayer;
}

void MediaPreviewHolder::showFile(const QString& path) {
  makePlayer()->stop();
  mPosition->setValue(0);
  mPlayer->setSource(QUrl::fromLocalFile(path));
}

void MediaPreviewHolder::clear() {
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
