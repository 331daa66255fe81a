// PreviewKindChoice: the preview kind in force for the document a preview shows (PreviewKinds):
// the kind remembered for the file's extension, or one chosen for the next preview only, and
// the user's change of kind, remembered for the extension after the alert saying so. Each
// kind made current is signalled (the preview's owner shows it). Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class PreviewKindChoice : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Makes the kind remembered for the file's extension current (a pending kind chosen for
  // once is used instead, once).
  void previewTypeForFile(const QString& path);
  // Makes `kind` current without remembering it.
  void setPreviewType(int32_t kind);
  // Makes `kind` current for this preview and the next one only.
  void setPreviewTypeForOnce(int32_t kind);
  int32_t previewType() const { return mPreviewType; }
  bool previewTypeTemporary() const { return mPreviewTypeTemporary; }
  QString previewExtension() const { return mPreviewExtension; }
  // The user's change of kind: remembered for the extension (after the alert saying so,
  // unless "Just this Once" is chosen there) or, `temporarily`, for the next preview only.
  void changePreviewType(int32_t kind, bool temporarily);

signals:
  void previewTypeChanged(int32_t kind);

private:
  int32_t mPreviewType = 0;
  bool mPreviewTypeTemporary = false;
  QString mPreviewExtension;
};
