// quorval-tray: the tray helper of "Quorval Search" (a quick search field from the system
// tray). One runs per session: a second one ends at once.
#include <QApplication>

#include "QuickSearchHelper.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Quorval Quick Search");
  app.setQuitOnLastWindowClosed(false);
  QuickSearchHelper helper;
  if (!helper.registerOnBus()) return 0;
  return app.exec();
}
