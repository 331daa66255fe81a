// CBasicFileSpec: the standard containers, the well-known folders a CFileSpec can be made
// from (CFileSpec(CBasicFileSpec::kUserAppSupport, "Quorval")).
//
// The numbers are fixed: callers store and pass them as plain integers. Where each folder
// lies is read from the environment at the first use and then kept for the process:
//   0  kTemporaryFolder   the private temporary folder (same as 11)
//   1  kHomeFolder        $HOME (else the password database's home)
//   2  kPreferencesFolder $XDG_CONFIG_HOME, default ~/.config
//   3  kSystemAppSupport  the system-wide data folder that may hold a "Quorval" folder: the
//                         first entry of $XDG_DATA_DIRS, default /usr/local/share
//   4  kUserAppSupport    the per-user data folder that holds "Quorval": $XDG_DATA_HOME,
//                         default ~/.local/share
//   5  kCachesFolder      $XDG_CACHE_HOME, default ~/.cache
//   6  kSystemVolume      "/", the root of the system's volume
//  10  kUserLibrary       ~/.local, the per-user folder that holds the data folder
//  11  kTemporaryItems    a private folder (mode 0700, owned by this user): "Quorval" under
//                         $XDG_RUNTIME_DIR when that is set, else "quorval-<uid>" under
//                         $TMPDIR or /tmp; made on first use. A folder of that name that
//                         belongs to somebody else, or is open to others, is never used:
//                         a fresh mkdtemp folder takes its place for the process.
#pragma once

class CBasicFileSpec {
public:
  enum StdContainerEnum {
    kTemporaryFolder = 0,
    kHomeFolder = 1,
    kPreferencesFolder = 2,
    kSystemAppSupport = 3,
    kUserAppSupport = 4,
    kCachesFolder = 5,
    kSystemVolume = 6,
    kUserLibrary = 10,
    kTemporaryItems = 11,
  };
};
