#pragma once

// Hostile shapes of a Favorites folder, for the tests and benchmarks of the folder walks.

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mosswick::test {

// A diamond: Levels + 1 real folders "<Store>/<k>" outside the tree, each holding one file
// "f.url" and, but for the last, two links "a" and "b" to the next; Top gets the two links to
// the first. A walk that follows every link visits 2^Levels folders; the folders are
// Levels + 1, the files too.
inline void MakeDiamond(const std::string& Top, const std::string& Store, int Levels) {
    namespace fs = std::filesystem;
    for (int level = 0; level <= Levels; ++level) {
        const std::string folder = Store + "/" + std::to_string(level);
        fs::create_directories(folder);
        std::ofstream(folder + "/f.url") << "[InternetShortcut]\r\nURL=http://example.org/\r\n";
    }
    for (int level = 0; level <= Levels; ++level) {
        const std::string from = level == 0 ? Top : Store + "/" + std::to_string(level - 1);
        const std::string to = Store + "/" + std::to_string(level);
        fs::create_directory_symlink(to, from + "/a");
        fs::create_directory_symlink(to, from + "/b");
    }
}

// Depth folders "n" each inside the one before, below Top, with one file "x.url" at the
// bottom. Made relative to an open folder, so that no path grows with the depth.
inline bool MakeNestedFolders(const std::string& Top, int Depth) {
    int folder = ::open(Top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < Depth && folder >= 0; ++level) {
        const int inner = ::mkdirat(folder, "n", 0755) == 0
                              ? ::openat(folder, "n", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        ::close(folder);
        folder = inner;
    }
    if (folder < 0)
        return false;
    const int file = ::openat(folder, "x.url", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ::close(folder);
    if (file < 0)
        return false;
    ::close(file);
    return true;
}

} // namespace mosswick::test
