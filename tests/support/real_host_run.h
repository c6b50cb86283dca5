// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "automation/host_launcher.h"
#include "engine/print_run.h"
#include "support/host_process.h"
#include "support/recording_run_services.h"

namespace quillset::fakes {

// A print run against a real orvanta-host on the session bus, each test with a host of its own
// printing to PDF files in a temporary folder; no host is left on the bus before or after.
class RealHostRunTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    HostProcess host;
    VectorPrintList list;
    RecordingProgress progress;
    FixedCategorySettings settings;
    RecordingMessages messages;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stopAnyHostOnTheBus();
        settings.printers = {"PDF", "PDF", "PDF", "PDF", "PDF", "PDF"};
    }

    void TearDown() override
    {
        host.kill();
        stopAnyHostOnTheBus();
    }

    QString pdfDir() const { return dir.filePath(QStringLiteral("pdf")); }

    void run(HostObtainer obtain = automation::obtainHost)
    {
        RunPrintJob({list, progress, settings, messages, std::move(obtain)});
    }
};

}  // namespace quillset::fakes
