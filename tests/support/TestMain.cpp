// Entry point of every test program: the user's real home and XDG folders are replaced by
// private temporary ones before anything can read them, then a QApplication on the platform
// that CTest chose (offscreen) is made for the widget tests.
#include "tests/support/PrivateHome.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    mosswick::test::TPrivateHome home;
    if (!home.IsValid())
        return 2;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
