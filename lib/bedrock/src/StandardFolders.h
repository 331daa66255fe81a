// StandardFolders: where the standard containers of CBasicFileSpec lie on this machine.
// Safe for concurrent access: each folder is worked out once per process.
#pragma once

#include <string>

#include "bedrock/CBasicFileSpec.h"

namespace bedrock_internal {

// The folder's path without a trailing "/". Throws ("file", kFileCreateFolder, ...) when
// the private temporary folder cannot be made.
std::string StandardFolderPath(CBasicFileSpec::StdContainerEnum container);

}  // namespace bedrock_internal
