// EngineLog: the application's own lines in the engine log (nothing while there is no
// search-center handle). Main thread only, like the handle.
#pragma once

#include <QString>

class EngineLog {
public:
  static void line(const QString& text);
};
