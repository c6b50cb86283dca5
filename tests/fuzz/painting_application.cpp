// SPDX-License-Identifier: Apache-2.0
// The libFuzzer initialiser of the targets that paint: painting needs an application for its
// fonts, for the whole run, and no display.
#include <QCoreApplication>

#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static const std::unique_ptr<QCoreApplication> app =
        std::make_unique<QCoreApplication>(*argc, *argv);
    return 0;
}
