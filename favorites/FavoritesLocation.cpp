#include "favorites/FavoritesLocation.h"

#include "platform/DiskPath.h"
#include "platform/Registry.h"

namespace {

constexpr const char* FavoritesValue = "Favorites";

bool IsString(const TRegValue& Value) {
    return Value.Type == rtString || Value.Type == rtExpandString;
}

std::string ValueText(const TRegValue& Value) {
    return Value.Data.substr(0, Value.Data.find('\0'));
}

// The "Favorites" value as ReadShellFolder gives it, read without adding the key: a run on a
// folder named on the command line leaves the registry file as it is.
std::string StoredFavoritesPath() {
    const auto key = TRegistryFile().OpenKey(ShellFoldersKey);
    const auto value = key ? key->QueryValue(FavoritesValue) : std::nullopt;
    return value && IsString(*value) ? ValueText(*value) : std::string();
}

} // namespace

std::string ReadShellFolder(const std::string& Name) {
    const auto key = TRegistryFile().CreateKey(ShellFoldersKey);
    if (!key)
        return {};
    const auto value = key->QueryValue(Name);
    if (!value || value->Data.empty())
        return {};
    // An expandable string is taken as it is: %VARIABLES% stay in the path.
    if (!IsString(*value))
        return {};
    return ValueText(*value);
}

std::string FindFavoritesPath(const TFavoritesChoice& Choice) {
    if (!Choice.CommandLineFolder.empty())
        return Choice.CommandLineFolder;
    const std::string stored = ReadShellFolder(FavoritesValue);
    if (!stored.empty() || !Choice.ChooseFolder)
        return stored;
    // Only a value that is not there is asked for: one of another type, or a key that cannot
    // be opened, ends the start as before.
    const TRegistryFile registry;
    const auto key = registry.OpenKey(ShellFoldersKey);
    if (!key)
        return {};
    const auto value = key->QueryValue(FavoritesValue);
    if (value && (!IsString(*value) || !ValueText(*value).empty()))
        return {};
    const std::string chosen = Choice.ChooseFolder();
    if (!chosen.empty())
        (void)registry.SetString(ShellFoldersKey, FavoritesValue, chosen);
    return chosen;
}

TFavoritesFolder FindFavoritesFolder(const TFavoritesChoice& Choice) {
    if (Choice.CommandLineFolder.empty())
        return {FindFavoritesPath(Choice), false};
    const std::string usual = StoredFavoritesPath();
    if (!usual.empty() && RealDiskPath(usual) == RealDiskPath(Choice.CommandLineFolder))
        return {usual, false};
    return {Choice.CommandLineFolder, true};
}
