/*
 * The constructor makes one tree of private folders under FRoot and exports each path in the
 * environment of the process. It has to run before the application object is built.
 */
#include "tests/support/PrivateHome.h"

#include <QDir>
#include <cstdlib>
#include <sys/stat.h>

namespace mosswick::test {

TPrivateHome::TPrivateHome() {
    // Without a temporary root the environment stays as it was; IsValid() tells the caller to
    // stop.
    if (!FRoot.isValid())
        return;
    const QByteArray root = FRoot.path().toLocal8Bit();
    const struct {
        const char* Variable;
        const char* Folder;
    } folders[] = {{"HOME", "/home"},
                   {"XDG_CONFIG_HOME", "/home/.config"},
                   {"XDG_DATA_HOME", "/home/.local/share"},
                   {"XDG_CACHE_HOME", "/home/.cache"},
                   {"XDG_STATE_HOME", "/home/.local/state"},
                   {"XDG_RUNTIME_DIR", "/runtime"}};
    for (const auto& f : folders) {
        const QByteArray path = root + f.Folder;
        // mkpath makes the missing parents too; the chmod then narrows the last folder to its
        // owner, as XDG_RUNTIME_DIR requires.
        QDir().mkpath(QString::fromLocal8Bit(path));
        ::chmod(path.constData(), 0700);
        ::setenv(f.Variable, path.constData(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace mosswick::test
