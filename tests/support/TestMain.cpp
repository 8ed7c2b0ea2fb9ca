// Entry point of every test program: the user's real home and XDG folders are replaced by
// private temporary ones before anything can read them, then the application object on the
// platform that CTest chose (offscreen): a QApplication for the widget tests, a QGuiApplication
// for the layers below them.
#include "tests/support/PrivateHome.h"

#include <gtest/gtest.h>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QGuiApplication>
using TTestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
    mosswick::test::TPrivateHome home;
    if (!home.IsValid())
        return 2;
    TTestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
