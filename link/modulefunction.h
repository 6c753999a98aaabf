#pragma once

#include <QString>

// A function of one of the program's modules (cmake/BoxtestModules.cmake), found by the
// module's file name as the program's own libraries are: beside it in the build, in its own
// folder of the system's libraries when installed. The module stays loaded until the program
// ends: what its functions made may live that long. nullptr, and why in the loader's words,
// where the module or the function cannot be found (an installation that lacks the module or
// a library it needs).
void* moduleFunction(const char* file, const char* name, QString& why);
