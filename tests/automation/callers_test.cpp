// SPDX-License-Identifier: Apache-2.0
// Callers of one orvanta-host: each caller's documents are its own, and go when it goes.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QTest>

#include "support/host_calls.h"
#include "support/real_host_run.h"

namespace quillset {
namespace {

using fakes::applicationCall;
using fakes::hostCall;
using fakes::openDocument;
using fakes::printOutCall;

const QString kSample = QStringLiteral(QUILLSET_EXAMPLES_DIR "/harbour-offices.orvdrw");

class CallersTest : public fakes::RealHostRunTest {
protected:
    void SetUp() override
    {
        RealHostRunTest::SetUp();
        ASSERT_TRUE(host.start({"--pdf-dir", pdfDir()})) << host.standardError().toStdString();
        first = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "first");
        second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second");
        for (QDBusConnection* caller : {&first, &second}) {
            caller->call(applicationCall("ActivePrinter", {"PDF Set"}), QDBus::Block, 30000);
        }
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus("first");
        QDBusConnection::disconnectFromBus("second");
        RealHostRunTest::TearDown();
    }

    QStringList files() const
    {
        return QDir(pdfDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QDBusConnection first{QString()};
    QDBusConnection second{QString()};
};

TEST_F(CallersTest, ADocumentIsSeenAndClosedByItsOwnCallerOnly)
{
    const QString mine = openDocument(first, kSample);
    ASSERT_NE(mine, "/");
    // Another caller cannot reach it, step through it, print it or close it by its title.
    for (const QDBusMessage& reach :
         {hostCall(mine, "Orvanta.Document", "GetTitle"),
          hostCall(mine, "Orvanta.Document", "SheetNext"), printOutCall(mine),
          hostCall(mine + "/Sheets/1", "Orvanta.Sheet", "GetName")}) {
        const QDBusMessage answer = second.call(reach, QDBus::Block, 30000);
        EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage) << reach.member().toStdString();
        EXPECT_EQ(answer.errorMessage(),
                  QStringLiteral("document %1 is not open").arg(mine.section('/', -1)));
    }
    const QDBusMessage quit =
        second.call(applicationCall("QuitDoc", {"harbour-offices.orvdrw"}), QDBus::Block, 30000);
    EXPECT_EQ(quit.errorMessage(), "no open document is titled \"harbour-offices.orvdrw\"");

    // The same file opened by the second caller is a document of its own: its set is its own.
    const QString theirs = openDocument(second, kSample);
    ASSERT_NE(theirs, mine);
    EXPECT_EQ(first.call(printOutCall(mine), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(second.call(printOutCall(theirs), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(
        first.call(hostCall(mine, "Orvanta.Document", "SheetNext"), QDBus::Block, 30000).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(first.call(printOutCall(mine), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    for (QDBusConnection* caller : {&first, &second}) {
        EXPECT_EQ(
            caller
                ->call(applicationCall("QuitDoc", {"harbour-offices.orvdrw"}), QDBus::Block, 30000)
                .type(),
            QDBusMessage::ReplyMessage);
    }
    // Two sets, one of two pages and one of one: neither split by the other caller's close.
    EXPECT_EQ(files(), (QStringList{"harbour-offices (2).pdf", "harbour-offices.pdf"}));
}

TEST_F(CallersTest, ACallersDocumentsCloseWhenItLeavesTheBus)
{
    const QString mine = openDocument(first, kSample);
    ASSERT_NE(mine, "/");
    ASSERT_EQ(first.call(printOutCall(mine), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    first = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus("first");
    // Its set is bound as it leaves, and its document is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return files() == QStringList{"harbour-offices.pdf"}; }));
    const QDBusMessage title =
        second.call(hostCall(mine, "Orvanta.Document", "GetTitle"), QDBus::Block, 30000);
    EXPECT_EQ(title.type(), QDBusMessage::ErrorMessage);
}

}  // namespace
}  // namespace quillset
