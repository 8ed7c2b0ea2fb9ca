#include "browsers/ScratchFolder.h"

#include "browsers/BookmarkTree.h"
#include "platform/DiskPath.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/stat.h>

namespace {

constexpr int NameAttempts = 100;

std::string RandomPart() {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::string part;
    for (int i = 0; i < 8; ++i)
        part += Letters[source() % (sizeof Letters - 1)];
    return part;
}

} // namespace

TScratchFolder::TScratchFolder(const std::string& Parent, const std::string& Prefix, mode_t Mode) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string path = Parent + "/" + Prefix + RandomPart();
        if (::mkdir(path.c_str(), Mode) == 0) {
            FPath = std::move(path);
            return;
        }
        if (errno != EEXIST)
            break;
    }
    throw EBookmarkError("Cannot create a folder in " + Parent + ". " + SysErrorMessage(errno));
}

TScratchFolder::~TScratchFolder() {
    if (!FPath.empty())
        RemoveFolderTree(FPath);
}

std::string TemporaryFilesFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

void RemoveFolderTree(const std::string& Path) {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}
