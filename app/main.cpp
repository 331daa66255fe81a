// quorval-search: starts the application "Quorval Search". The windows come from the
// application's libraries; this file only sets up the QApplication and runs it.
#include <QApplication>
#include <QMainWindow>

#include "toolkit/ApplicationSetup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ApplicationSetup::configure(app);
  QMainWindow window;
  window.setWindowTitle(QApplication::applicationDisplayName());
  window.resize(900, 600);
  window.show();
  return app.exec();
}
