#pragma once

#include <string>

// The folder of the running executable, without a trailing slash; the data files live beside
// the program. Empty when the kernel does not tell (no /proc).
std::string ExeFolder();
