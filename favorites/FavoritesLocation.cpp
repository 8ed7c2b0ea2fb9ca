#include "favorites/FavoritesLocation.h"

#include "platform/Registry.h"

std::string ReadShellFolder(const std::string& Name) {
    const auto key = TRegistryFile().CreateKey(ShellFoldersKey);
    if (!key)
        return {};
    const auto value = key->QueryValue(Name);
    if (!value || value->Data.empty())
        return {};
    // An expandable string is taken as it is: %VARIABLES% stay in the path.
    if (value->Type != rtString && value->Type != rtExpandString)
        return {};
    return value->Data.substr(0, value->Data.find('\0'));
}
