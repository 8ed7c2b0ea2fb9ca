/*
 * Turns stored backslash paths into disk paths and asks the system about them. RealDiskPath does
 * that conversion itself, while FileExists expects it to be done already.
 */
#include "platform/DiskPath.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

std::string DiskPath(std::string_view FullPath) {
    std::string path(FullPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool FileExists(const std::string& Path) {
    struct stat info {};
    return !Path.empty() && ::stat(Path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string RealDiskPath(std::string_view FullPath) {
    const std::string path = DiskPath(FullPath);
    // realpath allocates its answer with malloc, so the pointer is released with std::free, also
    // when copying the text throws.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : path;
}

std::string SysErrorMessage(int ErrorCode) {
    // strerror_r in its GNU form may return a static text instead of filling the buffer.
    char buffer[256] = {};
    return ::strerror_r(ErrorCode, buffer, sizeof buffer);
}
