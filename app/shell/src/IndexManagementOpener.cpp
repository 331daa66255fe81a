// The shell's way into the index management window.
#include "shell/ShellWindows.h"

namespace {
std::unique_ptr<IndexManagementOpener> sIndexManagementOpener;
}

void IndexManagementOpener::install(std::unique_ptr<IndexManagementOpener> opener) {
  sIndexManagementOpener = std::move(opener);
}

IndexManagementOpener* IndexManagementOpener::installed() { return sIndexManagementOpener.get(); }
