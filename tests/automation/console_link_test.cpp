// SPDX-License-Identifier: Apache-2.0
// A console run's calls to the host: over a direct connection, waiting blocked.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <thread>

#include "automation/dbus_host.h"
#include "support/real_host_run.h"

namespace quillset {
namespace {

const QString kExamples = QStringLiteral(QUILLSET_EXAMPLES_DIR);

class ConsoleLinkTest : public fakes::RealHostRunTest {
protected:
    void startHost(const QString& fault = {},
                   QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        if (!fault.isEmpty()) {
            environment.insert("ORVANTA_TEST_RENDERER_FAULT", fault);
        }
        host.setEnvironment(environment);
        ASSERT_TRUE(host.start({"--pdf-dir", pdfDir()})) << host.standardError().toStdString();
    }
};

TEST_F(ConsoleLinkTest, TheHostsSignalsAndRefusalsComeWithTheReplies)
{
    startHost();
    const auto app = std::dynamic_pointer_cast<automation::DbusHostApplication>(
        automation::obtainHostForConsole());
    ASSERT_TRUE(app);

    // Why a file could not be loaded is told ahead of the open's reply.
    const std::string missing = (pdfDir() + "/missing.dxf").toStdString();
    std::int32_t loadErrors = 0;
    EXPECT_EQ(app->OpenDocSilent(missing, 3, loadErrors), nullptr);
    EXPECT_NE(app->loadFailureReason(missing), "");

    // A refusal is the host's own words.
    try {
        app->ActivePrinter("No Such Printer");
        ADD_FAILURE() << "an unknown printer was chosen";
    } catch (const HostRefused& refused) {
        EXPECT_NE(std::string(refused.what()).find("No Such Printer"), std::string::npos)
            << refused.what();
    }

    // The file a page went into is told ahead of the print's reply; the sheet's size and name
    // are read as the window reads them.
    app->ActivePrinter("PDF");
    const auto doc =
        app->OpenDocSilent((kExamples + "/mounting-bracket.DRW").toStdString(), 3, loadErrors);
    ASSERT_TRUE(doc);
    const auto sheet = doc->GetCurrentSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->GetName().empty());
    EXPECT_FALSE(sheet->GetProperties().empty());
    doc->PrintOut2(1, 1, 1, false, "", 0.0, false, "");
    const std::vector<std::string> written = app->TakeWrittenFiles();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(written.front()))) << written.front();
}

// A host that cannot make the private folder for its socket takes no direct connections: the
// console's calls then go through the bus, and still hear the host's signals.
TEST_F(ConsoleLinkTest, AHostWithoutDirectConnectionsIsCalledOnTheBus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", "/proc");
    startHost({}, environment);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage asked =
        bus.call(QDBusMessage::createMethodCall("Orvanta.Application", "/Application",
                                                "Orvanta.Application", "PeerAddress"),
                 QDBus::Block, 30000);
    EXPECT_EQ(asked.errorMessage(), "the host takes no direct connections");

    const auto app = automation::obtainHostForConsole();
    ASSERT_TRUE(app);
    const std::string missing = (pdfDir() + "/missing.dxf").toStdString();
    std::int32_t loadErrors = 0;
    EXPECT_EQ(app->OpenDocSilent(missing, 3, loadErrors), nullptr);
    EXPECT_NE(app->loadFailureReason(missing), "");
    app->ActivePrinter("PDF");
    const auto doc =
        app->OpenDocSilent((kExamples + "/mounting-bracket.DRW").toStdString(), 3, loadErrors);
    ASSERT_TRUE(doc);
    doc->PrintOut2(1, 1, 1, false, "", 0.0, false, "");
    EXPECT_EQ(QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files).size(), 1);
    EXPECT_TRUE(host.standardError().contains("callers cannot connect directly"))
        << host.standardError().toStdString();
}

TEST_F(ConsoleLinkTest, AHostKilledDuringACallEndsTheWaitAtOnce)
{
    startHost("hang:Bracket");
    const std::shared_ptr<HostApplication> app = automation::obtainHostForConsole();
    ASSERT_TRUE(app);
    std::int32_t loadErrors = 0;
    const auto doc =
        app->OpenDocSilent((kExamples + "/mounting-bracket.DRW").toStdString(), 3, loadErrors);
    ASSERT_TRUE(doc);
    // The page hangs in its renderer; the host is killed while the print waits for it.
    const pid_t pid = static_cast<pid_t>(host.processId());
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, SIGKILL);
    });
    QElapsedTimer waited;
    waited.start();
    EXPECT_THROW(doc->PrintOut2(1, 1, 1, false, "", 0.0, false, ""), HostGone);
    killer.join();
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_THROW(app->DateCode(), HostGone);
}

}  // namespace
}  // namespace quillset
