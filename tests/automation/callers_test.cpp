// SPDX-License-Identifier: Apache-2.0
// Callers of one orvanta-host: each caller's documents are its own, and go when it goes.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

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

// Receives the application's signals on one connection.
class Told : public QObject {
    Q_OBJECT

public:
    QStringList loadFailures;

public slots:
    void loadFailed(const QString& path, const QString& reason)
    {
        loadFailures << path + ": " + reason;
    }
};

TEST_F(CallersTest, ACallerConnectedDirectlyIsACallerOfItsOwnUntilItsConnectionEnds)
{
    const QDBusMessage asked = first.call(applicationCall("PeerAddress"), QDBus::Block, 30000);
    ASSERT_EQ(asked.type(), QDBusMessage::ReplyMessage) << asked.errorMessage().toStdString();
    const QString address = asked.arguments().value(0).toString();
    // A socket in a folder of the host's user alone, not one in the abstract namespace that
    // anyone on the machine may try.
    ASSERT_TRUE(address.startsWith("unix:path=")) << address.toStdString();
    const QFileInfo folder(QFileInfo(address.section(',', 0, 0).mid(10)).path());
    EXPECT_EQ(folder.permissions() & 0x0077, 0) << folder.filePath().toStdString();
    EXPECT_EQ(folder.ownerId(), ::getuid());

    QDBusConnection direct = QDBusConnection::connectToPeer(address, "direct");
    ASSERT_TRUE(direct.isConnected()) << direct.lastError().message().toStdString();
    Told told;
    direct.connect(QString(), "/Application", "Orvanta.Application", "LoadFailed", &told,
                   SLOT(loadFailed(QString, QString)));
    ASSERT_EQ(
        direct.call(applicationCall("ActivePrinter", {"PDF Set"}), QDBus::Block, 30000).type(),
        QDBusMessage::ReplyMessage);
    const QString mine = openDocument(direct, kSample);
    ASSERT_NE(mine, "/");
    EXPECT_EQ(second.call(hostCall(mine, "Orvanta.Document", "GetTitle"), QDBus::Block, 30000)
                  .errorMessage(),
              QStringLiteral("document %1 is not open").arg(mine.section('/', -1)));
    ASSERT_EQ(direct.call(printOutCall(mine), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);

    // Its signals come on its own connection.
    const QDBusMessage missing = direct.call(
        applicationCall("OpenDocSilent", {pdfDir() + "/missing.dxf", 3, 0}), QDBus::Block, 30000);
    EXPECT_EQ(missing.arguments().value(0).value<QDBusObjectPath>().path(), "/");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.loadFailures.isEmpty(); }));
    EXPECT_EQ(told.loadFailures.value(0).section(':', 0, 0), pdfDir() + "/missing.dxf");

    // Ending the connection is leaving: its set is bound and its document is gone.
    direct = QDBusConnection(QString());
    QDBusConnection::disconnectFromPeer("direct");
    EXPECT_TRUE(QTest::qWaitFor([&] { return files() == QStringList{"harbour-offices.pdf"}; }));
    EXPECT_TRUE(first.call(applicationCall("DateCode"), QDBus::Block, 30000).type() ==
                QDBusMessage::ReplyMessage);
}

}  // namespace
}  // namespace quillset

#include "callers_test.moc"
