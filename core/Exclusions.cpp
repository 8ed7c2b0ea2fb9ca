#include "core/Exclusions.h"

bool TExclusions::Toggle(const std::string& Key) {
    if (Contains(Key)) {
        Remove(Key);
        return false;
    }
    Add(Key);
    return true;
}

bool TExclusions::Add(const std::string& Key) {
    if (FKeys.empty() || FKeys.key_comp()(*FKeys.rbegin(), Key)) {
        // Read from a file in key order: each goes to the end with one comparison.
        FKeys.emplace_hint(FKeys.end(), Key);
        return true;
    }
    return FKeys.insert(Key).second;
}

void TExclusions::Remove(std::string_view Key) {
    if (const auto it = FKeys.find(Key); it != FKeys.end())
        FKeys.erase(it);
}

bool TExclusions::Covers(std::string_view Key) const {
    if (FKeys.empty())
        return false;
    if (Contains(Key))
        return true;
    // Every folder on the way: "\A\B\c.url" asks for "\A" and "\A\B".
    for (auto slash = Key.find('\\', 1); slash != std::string_view::npos;
         slash = Key.find('\\', slash + 1))
        if (Contains(Key.substr(0, slash)))
            return true;
    return false;
}
