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
#include <QProcess>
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

// A caller that holds its pages gets them printed when it asks, when it closes their document
// (its set binds them) and when it leaves; never lost.
TEST_F(CallersTest, HeldPagesPrintWhenDeliveredClosedOrLeftAndNeverBefore)
{
    const auto call = [](QDBusConnection& caller, const QString& member,
                         const QVariantList& arguments = {}) {
        return caller.call(applicationCall(member, arguments), QDBus::Block, 30000);
    };
    ASSERT_EQ(call(first, "ActivePrinter", {"PDF"}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(call(first, "HoldPages", {true}).type(), QDBusMessage::ReplyMessage);
    const QString mine = openDocument(first, kSample);
    ASSERT_NE(mine, "/");
    ASSERT_EQ(first.call(printOutCall(mine), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
    const QDBusMessage delivered = call(first, "DeliverHeldPages");
    ASSERT_EQ(delivered.type(), QDBusMessage::ReplyMessage)
        << delivered.errorMessage().toStdString();
    ASSERT_EQ(delivered.arguments().size(), 4);
    EXPECT_TRUE(delivered.arguments()[0].toStringList().isEmpty());  // nothing failed
    EXPECT_EQ(files().size(), 1);

    // Its set takes the page held when the document closes.
    ASSERT_EQ(call(second, "HoldPages", {true}).type(), QDBusMessage::ReplyMessage);
    const QString theirs = openDocument(second, kSample);
    ASSERT_EQ(second.call(printOutCall(theirs), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(files().size(), 1);
    ASSERT_EQ(call(second, "QuitDoc", {"harbour-offices.orvdrw"}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_TRUE(files().contains("harbour-offices.pdf")) << files().join(", ").toStdString();
    EXPECT_EQ(fakes::pdfPageSizes(pdfDir() + "/harbour-offices.pdf").size(), 1);

    // A page held by a caller that leaves prints as it goes.
    ASSERT_EQ(first.call(printOutCall(mine), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(files().size(), 2);
    first = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus("first");
    EXPECT_TRUE(QTest::qWaitFor([&] { return files().size() == 3; }))
        << files().join(", ").toStdString();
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
            const QDBusMessage printed =
                caller.call(printOutCall(documents[i]), QDBus::Block, 30000);
            ASSERT_EQ(printed.type(), QDBusMessage::ReplyMessage)
                << printed.errorMessage().toStdString();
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

// Receives the application's FileWritten signals on one connection.
class Written : public QObject {
    Q_OBJECT

public:
    QStringList files;

public slots:
    void fileWritten(const QString& file) { files << file; }
};

TEST_F(CallersTest, AFolderIsKnownByWhatItIsAndASetStaysWhereItBegan)
{
    const QString folder = dir.filePath("out");
    const QString other = dir.filePath("other");
    Written written;
    first.connect(QString(), "/Application", "Orvanta.Application", "FileWritten", &written,
                  SLOT(fileWritten(QString)));
    const auto call = [&](const QString& member, const QVariantList& arguments) {
        const QDBusMessage answer =
            first.call(applicationCall(member, arguments), QDBus::Block, 30000);
        EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage)
            << member.toStdString() << ": " << answer.errorMessage().toStdString();
    };
    const auto printNext = [&](const QString& document) {
        EXPECT_EQ(first.call(printOutCall(document), QDBus::Block, 30000).type(),
                  QDBusMessage::ReplyMessage);
        first.call(hostCall(document, "Orvanta.Document", "SheetNext"), QDBus::Block, 30000);
    };

    // A folder renamed and made again under its name: chosen again, it is the new one.
    call("SetPdfFolder", {folder});
    call("ActivePrinter", {"PDF"});
    const QString pages = openDocument(first, kSample);
    printNext(pages);
    ASSERT_TRUE(QDir().rename(folder, folder + ".old"));
    // A page printed now goes where the folder went, and is named there.
    printNext(pages);
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.files.size() == 2; }));
    EXPECT_TRUE(QFile::exists(written.files.value(1))) << written.files.value(1).toStdString();
    EXPECT_TRUE(written.files.value(1).startsWith(folder + ".old/"));
    ASSERT_TRUE(QDir().mkdir(folder));
    call("SetPdfFolder", {folder});
    printNext(pages);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(QDir(folder + ".old").entryList(QDir::Files).size(), 2);
    call("QuitDoc", {"harbour-offices.orvdrw"});

    // A set stays in the folder where its first page went, whatever is chosen meanwhile.
    call("ActivePrinter", {"PDF Set"});
    const QString set = openDocument(first, kSample);
    printNext(set);
    call("SetPdfFolder", {other});
    printNext(set);
    call("QuitDoc", {"harbour-offices.orvdrw"});
    EXPECT_TRUE(QDir(folder).exists("harbour-offices.pdf"));
    EXPECT_EQ(fakes::pdfPageSizes(folder + "/harbour-offices.pdf").size(), 2);
    EXPECT_TRUE(QDir(other).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CallersTest, FoldersThatNoCallerUsesAreLetGo)
{
    // The host's descriptors that hold one of this test's folders.
    const auto foldersHeld = [&] {
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(host.processId()));
        int held = 0;
        for (const QString& fd :
             descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            held += QFileInfo(descriptors.filePath(fd)).symLinkTarget().startsWith(dir.path());
        }
        return held;
    };
    const int before = foldersHeld();
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("passing-%1").arg(i);
        QDBusConnection passing = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        ASSERT_EQ(
            passing.call(applicationCall("SetPdfFolder", {dir.filePath(name)}), QDBus::Block, 30000)
                .type(),
            QDBusMessage::ReplyMessage);
        passing = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
    }
    // Each folder was open while its caller was there, and is closed once it left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return foldersHeld() == before; }))
        << foldersHeld() << " held, " << before << " before";
}

// A small ext4 file system of the test's own, mounted from an image, that can be frozen: every
// write to it then waits until it is thawed. A thaw is also scheduled apart from the test, so
// that nothing stays frozen whatever becomes of the test.
class FreezableFolder {
public:
    explicit FreezableFolder(const QString& base) : image_(base + ".img"), path_(base)
    {
        QDir().mkpath(path_);
        mounted_ = QProcess::execute("truncate", {"-s", "16M", image_}) == 0 &&
                   QProcess::execute("mkfs.ext4", {"-q", image_}) == 0 &&
                   QProcess::execute("mount", {"-o", "loop", image_, path_}) == 0;
    }
    ~FreezableFolder()
    {
        if (mounted_) {
            QProcess::execute("fsfreeze", {"-u", path_});
            QProcess::execute("umount", {path_});
        }
    }
    FreezableFolder(const FreezableFolder&) = delete;
    FreezableFolder& operator=(const FreezableFolder&) = delete;

    bool isMounted() const { return mounted_; }
    const QString& path() const { return path_; }
    bool freeze()
    {
        // Detached, and holding none of the test's output, which its runner reads to the end.
        QProcess thaw;
        thaw.setProgram("sh");
        thaw.setArguments({"-c", "sleep 30; fsfreeze -u \"$0\"", path_});
        thaw.setStandardOutputFile(QProcess::nullDevice());
        thaw.setStandardErrorFile(QProcess::nullDevice());
        thaw.startDetached();
        return QProcess::execute("fsfreeze", {"-f", path_}) == 0;
    }
    void thaw() { QProcess::execute("fsfreeze", {"-u", path_}); }

private:
    QString image_;
    QString path_;
    bool mounted_ = false;
};

TEST_F(CallersTest, AFolderThatStopsAnsweringKeepsOnlyItsOwnCallerWaiting)
{
    FreezableFolder frozen(dir.filePath("frozen"));
    if (!frozen.isMounted()) {
        GTEST_SKIP() << "an ext4 image cannot be mounted here";
    }
    ASSERT_EQ(
        first.call(applicationCall("SetPdfFolder", {frozen.path()}), QDBus::Block, 30000).type(),
        QDBusMessage::ReplyMessage);
    first.call(applicationCall("ActivePrinter", {"PDF"}), QDBus::Block, 30000);
    const QString stuck = openDocument(first, kSample);
    ASSERT_TRUE(frozen.freeze());
    QDBusPendingCall waiting = first.asyncCall(printOutCall(stuck), 120000);
    QTest::qWait(300);

    // The other caller chooses its printer and prints meanwhile.
    second.call(applicationCall("SetPdfFolder", {dir.filePath("elsewhere")}), QDBus::Block, 5000);
    const QDBusMessage chosen =
        second.call(applicationCall("ActivePrinter", {"PDF"}), QDBus::Block, 5000);
    EXPECT_EQ(chosen.type(), QDBusMessage::ReplyMessage) << chosen.errorMessage().toStdString();
    const QString free = openDocument(second, kSample);
    const QDBusMessage printed = second.call(printOutCall(free), QDBus::Block, 5000);
    EXPECT_EQ(printed.type(), QDBusMessage::ReplyMessage) << printed.errorMessage().toStdString();
    EXPECT_FALSE(waiting.isFinished());

    frozen.thaw();
    QDBusPendingCallWatcher(waiting).waitForFinished();
    EXPECT_FALSE(waiting.isError()) << waiting.error().message().toStdString();
    EXPECT_EQ(QDir(frozen.path()).entryList({"*.pdf"}, QDir::Files).size(), 1);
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
    // The calls follow once the open is held in a renderer, so each finds its caller busy.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return host.standardError().contains("holding an opening"); }, 30000))
        << host.standardError().toStdString();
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
    // An open that fails at once (the host says why on its error output) would not hold.
    EXPECT_TRUE(QTest::qWaitFor([&] { return refusedNow() == 9000; }, 60000))
        << refusedNow() << " refused; the host said: " << host.standardError().toStdString();
    // Another caller is answered meanwhile.
    EXPECT_EQ(second.call(applicationCall("DateCode"), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    QFile::remove(flag);
    QDBusPendingCallWatcher(opening).waitForFinished();
    EXPECT_FALSE(opening.isError()) << opening.error().message().toStdString();
    EXPECT_NE(opening.reply().arguments().value(0).value<QDBusObjectPath>().path(), "/")
        << host.standardError().toStdString();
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
