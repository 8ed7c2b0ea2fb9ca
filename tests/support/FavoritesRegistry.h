#pragma once

// Names a folder as the Favorites folder in the registry file where the program looks for it
// (under the private XDG_CONFIG_HOME of a test or benchmark).

#include "platform/Registry.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace mosswick::test {

inline void WriteFavoritesRegistry(const std::string& Favorites) {
    const std::string registry = TRegistryFile::DefaultPath();
    std::filesystem::create_directories(std::filesystem::path(registry).parent_path());
    std::ofstream(registry) << "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                               "CurrentVersion\\Explorer\\Shell Folders]\n"
                            << "\"Favorites\"=\"" << Favorites << "\"\n";
}

} // namespace mosswick::test
