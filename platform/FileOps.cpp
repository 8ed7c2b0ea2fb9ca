#include "platform/FileOps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

int RenameAt2(const char* From, const char* To) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    return ::renameat2(AT_FDCWD, From, AT_FDCWD, To, RENAME_NOREPLACE);
#else
    return static_cast<int>(
        ::syscall(SYS_renameat2, AT_FDCWD, From, AT_FDCWD, To, RENAME_NOREPLACE));
#endif
}

} // namespace

TFileOpResult RenameNoReplace(const std::string& From, const std::string& To) {
    // The kernel checks that To is free and renames in one step, so an item that appears at To
    // in between is not overwritten (a test-then-rename would be).
    if (RenameAt2(From.c_str(), To.c_str()) == 0)
        return {true, {}};
    return {false, std::strerror(errno)};
}

TFileOpResult MoveToTrash(const std::string& Path) {
    GFile* file = g_file_new_for_path(Path.c_str());
    GError* error = nullptr;
    const bool ok = g_file_trash(file, nullptr, &error);
    TFileOpResult result{ok, {}};
    if (!ok)
        result.Message = error ? error->message : "Unable to move the item to the trash";
    if (error)
        g_error_free(error);
    g_object_unref(file);
    return result;
}
