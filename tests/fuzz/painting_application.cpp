// SPDX-License-Identifier: Apache-2.0
// The libFuzzer initialiser of the targets that paint: painting needs an application for its
// fonts, for the whole run, and no display.
#include <QGuiApplication>

#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static const std::unique_ptr<QGuiApplication> app =
        std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}
