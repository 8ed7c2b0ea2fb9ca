/*
 * Chooses the folder for the data files. DataFolder hands the executable's folder to
 * DataFolderFor, which keeps it when it is writable and not an installed copy's, and otherwise
 * turns to UserStateFolder. OwnDataFolderOf skips that choice and names a subfolder of the state
 * folder by hash. An empty string means that no folder was found.
 */
#include "platform/ExeFolder.h"

#include "platform/DiskPath.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string ExeFolder() {
    std::vector<char> buffer(4096);
    while (true) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink adds no NUL and does not report a cut, so a full buffer counts as cut: 4096
        // bytes in the first buffer lead to a second try with 8192.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos)
                return {};
            // For a program directly under the root, cutting at 0 would leave an empty string,
            // which means failure here.
            return slash == 0 ? std::string("/") : path.substr(0, slash);
        }
        // The link was cut; links are bounded by PATH_MAX, so this ends quickly.
        if (buffer.size() >= (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return home && home[0] == '/' ? std::string(home) : std::string();
}

bool IsInstalledCopy(const std::string& Folder) {
    const std::size_t slash = Folder.rfind('/');
    if (slash == std::string::npos || Folder.compare(slash, std::string::npos, "/bin") != 0)
        return false;
    const std::string entry =
        Folder.substr(0, slash) + "/share/applications/" + std::string(AppId) + ".desktop";
    struct stat st {};
    return ::stat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes Path and its missing parents, each new one private to the user.
void MakePrivateFolders(const std::string& Path) {
    // Parents come first, as mkdir makes one level only: /a/b gives /a, then /a/b. Starting at 1
    // passes the leading slash; at the last part slash is npos, and substr takes the whole path.
    for (std::size_t slash = Path.find('/', 1);; slash = Path.find('/', slash + 1)) {
        const std::string part = Path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (slash == std::string::npos)
            return;
    }
}

} // namespace

std::string UserStateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/mosswick";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/state/mosswick";
}

std::string DataFolderFor(const std::string& Folder) {
    // Creating files in a folder takes search permission as well as write permission.
    if (!Folder.empty() && ::access(Folder.c_str(), W_OK | X_OK) == 0 && !IsInstalledCopy(Folder))
        return Folder;
    const std::string state = UserStateFolder();
    if (!state.empty())
        MakePrivateFolders(state);
    return state;
}

std::string OwnDataFolderOf(const std::string& Folder) {
    const std::string real = RealDiskPath(Folder);
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray(real.data(), static_cast<qsizetype>(real.size())),
                                 QCryptographicHash::Sha256)
            .toHex();
    const std::string state = UserStateFolder();
    const std::string own =
        (state.empty() ? std::string() : state + "/") + "folders/" + hash.toStdString();
    MakePrivateFolders(own);
    return own;
}

std::string DataFolder() {
    return DataFolderFor(ExeFolder());
}
