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
#include <QProcessEnvironment>
#include <QTest>

#include <algorithm>
#include <vector>

#include <unistd.h>

#include "support/host_calls.h"
#include "support/pdf_pages.h"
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

TEST_F(CallersTest, TwoCallersWithTheirOwnPrintersAndFoldersNeverMixTheirPages)
{
    const QString singles = dir.filePath("singles");
    const QString sets = dir.filePath("sets");
    // The first prints a file a page into its folder, the second a set into another.
    const struct {
        QDBusConnection* caller;
        const char* printer;
        QString folder;
    } setups[] = {{&first, "PDF", singles}, {&second, "PDF Set", sets}};
    QStringList documents;
    for (const auto& setup : setups) {
        ASSERT_EQ(
            setup.caller->call(applicationCall("SetPdfFolder", {setup.folder}), QDBus::Block, 30000)
                .type(),
            QDBusMessage::ReplyMessage);
        setup.caller->call(applicationCall("ActivePrinter", {setup.printer}), QDBus::Block, 30000);
        documents << openDocument(*setup.caller, kSample);
        ASSERT_NE(documents.back(), "/");
    }
    // Page by page, turn about: each page goes by its own caller's printer.
    for (int sheet = 0; sheet < 6; ++sheet) {
        for (int i = 0; i < 2; ++i) {
            QDBusConnection& caller = *setups[i].caller;
            ASSERT_EQ(caller.call(printOutCall(documents[i]), QDBus::Block, 30000).type(),
                      QDBusMessage::ReplyMessage);
            caller.call(hostCall(documents[i], "Orvanta.Document", "SheetNext"), QDBus::Block,
                        30000);
        }
    }
    for (const auto& setup : setups) {
        ASSERT_EQ(
            setup.caller
                ->call(applicationCall("QuitDoc", {"harbour-offices.orvdrw"}), QDBus::Block, 30000)
                .type(),
            QDBusMessage::ReplyMessage);
    }
    EXPECT_EQ(QDir(singles).entryList(QDir::Files | QDir::Hidden).size(), 6)
        << QDir(singles).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    EXPECT_EQ(QDir(sets).entryList(QDir::Files | QDir::Hidden), QStringList{"harbour-offices.pdf"});
    EXPECT_EQ(fakes::pdfPageSizes(sets + "/harbour-offices.pdf").size(), 6);
    EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
}

TEST_F(CallersTest, ThousandsOfCallsQueuedBehindASlowOneCostOnlyTheirCaller)
{
    // The first caller's open is held while the flag exists, and it sends calls without waiting.
    const QString flag = dir.filePath("hold");
    QFile(flag).open(QIODevice::WriteOnly);
    host.kill();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANTA_TEST_HOLD_OPENS_WHILE", flag);
    host.setEnvironment(environment);
    ASSERT_TRUE(host.start({"--pdf-dir", pdfDir()})) << host.standardError().toStdString();

    QDBusPendingCall opening = first.asyncCall(applicationCall("OpenDoc", {kSample, 3}), 120000);
    std::vector<QDBusPendingCall> queued;
    for (int i = 0; i < 10000; ++i) {
        queued.push_back(first.asyncCall(applicationCall("QuitDoc", {"nothing.drw"}), 120000));
    }
    const auto refusedNow = [&] {
        return std::count_if(queued.begin(), queued.end(), [](const QDBusPendingCall& call) {
            return call.isFinished() &&
                   call.error().message().contains("calls of this caller already wait");
        });
    };
    // Past what its queue holds, the caller is refused at once, while its open is still held.
    EXPECT_TRUE(QTest::qWaitFor([&] { return refusedNow() == 9000; }, 60000)) << refusedNow();
    // Another caller is answered meanwhile.
    EXPECT_EQ(second.call(applicationCall("DateCode"), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    QFile::remove(flag);
    QDBusPendingCallWatcher(opening).waitForFinished();
    EXPECT_FALSE(opening.isError()) << opening.error().message().toStdString();
    int answered = 0;
    int refused = 0;
    for (QDBusPendingCall& call : queued) {
        QDBusPendingCallWatcher(call).waitForFinished();
        const QString why = call.error().message();
        answered += why == "no open document is titled \"nothing.drw\"";
        refused += why.contains("calls of this caller already wait");
    }
    // What fits in the caller's queue is answered in turn; the rest is refused at once.
    EXPECT_EQ(answered, 1000);
    EXPECT_EQ(refused, 9000);
    EXPECT_TRUE(host.isRunning());
    EXPECT_EQ(second.call(applicationCall("DateCode"), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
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
