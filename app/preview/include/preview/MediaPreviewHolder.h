// MediaPreviewHolder: the player of the preview pane for sound and video files (Qt
// Multimedia): the video picture (a sound shows an empty picture), a Play / Pause button and a
// position slider. Nothing plays until the user presses Play; a new file or clear() stops the
// player, with the time played and the length. A sound shows its file's name and its type's icon where
// a video shows its picture. The player itself is made at the first file (a pane that never shows a sound costs
// nothing). Owned by the preview pane; main thread only.
#pragma once

#include <QUrl>
#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

class MediaPreviewHolder : public QWidget {
  Q_OBJECT
public:
  explicit MediaPreviewHolder(QWidget* parent = nullptr);
  ~MediaPreviewHolder() override;

  // The file the player is given (not played yet); `video` shows its picture.
  void showFile(const QString& path, bool video);
  void clear();
  QUrl source() const;
  // Null until the first file.
  QMediaPlayer* player() const { return mPlayer; }
  QToolButton* playButton() const { return mPlay; }
  QString timeText() const;

private:
  void updatePlayButton();
  void updateTime();
  QMediaPlayer* makePlayer();

  QMediaPlayer* mPlayer = nullptr;
  QAudioOutput* mAudio = nullptr;
  QVideoWidget* mVideo;
  QWidget* mSoundBox;  // a sound's icon and name
  QLabel *mSoundIcon, *mSound;
  QLabel* mTime;
  QToolButton* mPlay;
  QSlider* mPosition;
};
