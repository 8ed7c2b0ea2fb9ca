// Entry point of every test program: the user's real home and XDG folders are replaced by
// private temporary ones before anything can read them, then a QApplication on the platform
// that CTest chose (offscreen) is made for the widget tests.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toLocal8Bit();
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", "/home"},
                   {"XDG_CONFIG_HOME", "/home/.config"},
                   {"XDG_DATA_HOME", "/home/.local/share"},
                   {"XDG_CACHE_HOME", "/home/.cache"},
                   {"XDG_RUNTIME_DIR", "/runtime"}};
    for (const auto& f : folders) {
        const QByteArray path = root + f.folder;
        QDir().mkpath(QString::fromLocal8Bit(path));
        ::chmod(path.constData(), 0700);
        ::setenv(f.variable, path.constData(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
