// SPDX-License-Identifier: Apache-2.0
// The main() of every test program that needs Qt: the offscreen platform unless told otherwise,
// and an application object. Nothing touches a bus before the tests run, so listing the tests
// at build time works anywhere.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
