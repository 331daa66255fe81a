// EngineErrors: the error class of the search-center engine's own faults ("SCen"). Errors of
// the services below it (network "NetC", transport "XMLh", files "file", threads "thre") pass
// through with a level of this class appended where the engine knows what it was doing. The
// class and its what codes are in the table of error classes.
#pragma once

#include "toolbelt/ErrorClasses.h"
