/*
 * Turns the numeric states of a source into an icon name with a translated text, and icon names
 * into images. status() and activity() return just the name in their Cell, and icon() draws or
 * looks up the image when it is needed. States they do not know give an empty Cell, and an empty
 * name gives a null icon.
 */
#include "settings/SourceStatusTexts.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {
QString Status(const char* key) { return QCoreApplication::translate("SourceStatus", key); }
QString Progress(const char* key) { return QCoreApplication::translate("IndexingProgress", key); }

// A round badge of one colour; the shape says "state" wherever the desktop's theme has no
// such images.
QIcon Dot(const QColor& color, bool ring) {
  // The 9-pixel circle starts at 3.5 and ends at 12.5, which leaves the same 3.5 pixels free on
  // both sides of the 16-pixel pixmap.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color.darker(130), 1));
  painter.setBrush(ring ? QBrush(Qt::NoBrush) : QBrush(color));
  painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
  return QIcon(pixmap);
}
}  // namespace

SourceStatusTexts::Cell SourceStatusTexts::status(int32_t runState, int32_t connectionState, int32_t kind) {
  switch (runState) {
    case kQVRunStateNotRunning:
      // A server that is not running has a text but no icon, as the empty name makes icon() return
      // a null one.
      if (kind == kQVSourceKindServer) return {QString(), Status("Not Connected")};
      return {"status-nostatus", Status("Not Running")};
    case kQVRunStateLaunching: return {"status-idle", Status("Launching")};
    case kQVRunStateRunning:
      switch (connectionState) {
        case kQVAvailabilityNotConnected: return {"status-idle", Status("Running")};
        case kQVAvailabilityConnecting: return {"status-idle", Status("Connecting")};
        case kQVAvailabilityAvailable: return {"status-available", Status("Connected")};
        default: return {};
      }
    case kQVRunStateFailed: return {"status-away", Status("Failed")};
    case kQVRunStateQuitting: return {"status-idle", Status("Quitting")};
    default: return {};
  }
}

SourceStatusTexts::Cell SourceStatusTexts::activity(int32_t indexingState, bool shared) {
  switch (indexingState) {
    case 200: return {"indexing1", Progress("Indexing file names…")};
    case 201: return {"indexing1", Progress("Indexing content…")};
    case 202: return {"indexing1", Progress("Updating…")};
    case 203: return {"indexing1", Progress("Finishing…")};
    case 204: return {"indexing1", QString()};
    case 1: return {"status-away", Progress("Disk full")};
    default:
      // Sharing is mentioned only when no listed state applies: a shared index in state 201 shows
      // its content indexing, not "Shared".
      if (shared) return {"ActivitySharing", QCoreApplication::translate("SourceActivity", "Shared")};
      return {};
  }
}

QIcon SourceStatusTexts::icon(const QString& name) {
  // Each name is resolved once and kept for the life of the process, unknown names included, as
  // null icons. A later change of the desktop theme therefore does not look up the fallback choice
  // again.
  static QHash<QString, QIcon> sIcons;
  if (name.isEmpty()) return QIcon();
  auto found = sIcons.find(name);
  if (found != sIcons.end()) return *found;
  QIcon made;
  if (name == "status-available") made = Dot(QColor(0x3c, 0xb3, 0x4a), false);
  else if (name == "status-idle") made = Dot(QColor(0xf2, 0xb7, 0x05), false);
  else if (name == "status-away") made = Dot(QColor(0xd9, 0x3b, 0x30), false);
  else if (name == "status-nostatus") made = Dot(QColor(0x8e, 0x8e, 0x93), true);
  else if (name == "indexing1") made = QIcon::fromTheme("view-refresh", Dot(QColor(0x1e, 0x88, 0xe5), false));
  else if (name == "ActivitySharing") made = QIcon::fromTheme("folder-remote", Dot(QColor(0x1e, 0x88, 0xe5), true));
  sIcons.insert(name, made);
  return made;
}
