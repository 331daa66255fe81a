// The strings table of the server file browser ("RemoteBrowser"), as a tr struct so that
// lupdate sees every text.
#pragma once

#include <QCoreApplication>

struct RemoteBrowserTr {
  Q_DECLARE_TR_FUNCTIONS(RemoteBrowser)
};
