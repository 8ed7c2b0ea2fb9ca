#include "platform/DiskPath.h"

#include <algorithm>
#include <cstring>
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

std::string SysErrorMessage(int ErrorCode) {
    // strerror_r in its GNU form may return a static text instead of filling the buffer.
    char buffer[256] = {};
    return ::strerror_r(ErrorCode, buffer, sizeof buffer);
}
