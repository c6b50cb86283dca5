// SPDX-License-Identifier: Apache-2.0
// orvanta-host under a hostile environment: a file system that fills up, a planted link, names
// too long for the file system, a print scheduler that never answers, a bus that goes away.
// Every fault ends in a refused call with its reason, never in a lost page reported as printed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "automation/host_launcher.h"
#include "automation/host_link.h"
#include "engine/print_run.h"
#include "support/host_process.h"
#include "support/mounted_tmpfs.h"
#include "support/real_host_run.h"
#include "support/recording_run_services.h"

namespace quillset {
namespace {

using fakes::HostProcess;
using Strings = std::vector<std::string>;

const QString kSample = QStringLiteral(QUILLSET_EXAMPLES_DIR "/harbour-offices.orvdrw");
const QString kBracket = QStringLiteral(QUILLSET_EXAMPLES_DIR "/mounting-bracket.DRW");

class HostFaultsTest : public fakes::RealHostRunTest {
protected:
    void startHost()
    {
        ASSERT_TRUE(host.start({"--pdf-dir", pdfDir()})) << host.standardError().toStdString();
    }

    // Every entry of the PDF folder, hidden ones included.
    QStringList folderEntries() const
    {
        return QDir(pdfDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot);
    }

    QString writeDrawing(const QString& fileName, const QString& sheetName)
    {
        const QJsonObject sheet{{"name", sheetName}, {"paperSize", 1}};
        const QJsonObject drawing{
            {"format", "orvanta-drawing"}, {"version", 1}, {"sheets", QJsonArray{sheet}}};
        QFile file(dir.filePath(fileName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(drawing).toJson());
        return file.fileName();
    }
};

TEST_F(HostFaultsTest, PagesThatCannotBeWrittenCompletelyAreRefusedAndLeaveNothing)
{
    // A file-size limit makes every page's file fill up, as a full disk would.
    host.setChildSetup([] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    startHost();
    list.entries = {kBracket.toStdString()};
    run();

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown.front(), "These files were not printed:\n" + kBracket.toStdString() +
                                          ": printing failed: sheet Bracket: cannot write "
                                          "\"0001-mounting-bracket.DRW-Bracket.pdf\": File too "
                                          "large");
    EXPECT_EQ(folderEntries(), QStringList{});
}

TEST_F(HostFaultsTest, AFolderThatCannotBeMadeSaysWhy)
{
    startHost();
    // Something that is not a folder stands where the PDF folder should be: a file, then a link
    // to nothing.
    QFile blocker(pdfDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    list.entries = {kBracket.toStdString()};
    run();
    const std::string start = "These files were not printed:\n" + kBracket.toStdString() +
                              ": printing failed: sheet Bracket: cannot create the PDF folder " +
                              pdfDir().toStdString();
    EXPECT_EQ(messages.shown, Strings{start + ": Not a directory"});

    ASSERT_TRUE(QFile::remove(pdfDir()));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), pdfDir()));
    messages.shown.clear();
    run();
    EXPECT_EQ(messages.shown,
              Strings{start + ": it is a link to nothing (No such file or directory)"});
}

TEST_F(HostFaultsTest, AFolderInAReadOnlyPlaceSaysWhy)
{
    // The PDF folder's parent is on a file system mounted read-only.
    const QString parent = dir.filePath("readonly");
    ASSERT_TRUE(QDir().mkpath(parent));
    const fakes::MountedTmpfs readOnly(parent, "ro,size=64k");
    if (!readOnly.isMounted()) {
        GTEST_SKIP() << "a read-only file system needs the right to mount one: "
                     << readOnly.error().toStdString();
    }
    const QString folder = parent + "/Orvanta";
    ASSERT_TRUE(host.start({"--pdf-dir", folder})) << host.standardError().toStdString();
    list.entries = {kBracket.toStdString()};
    run();
    EXPECT_EQ(messages.shown,
              Strings{"These files were not printed:\n" + kBracket.toStdString() +
                      ": printing failed: sheet Bracket: cannot create the PDF folder " +
                      folder.toStdString() + ": Read-only file system"});
}

TEST_F(HostFaultsTest, AFolderSwappedForALinkMidRunCannotRedirectAPage)
{
    startHost();
    list.entries = {kBracket.toStdString()};
    run();
    ASSERT_EQ(folderEntries(), QStringList{"0001-mounting-bracket.DRW-Bracket.pdf"});
    // The folder moves away and a link to somewhere else takes its name.
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().rename(pdfDir(), dir.filePath("moved")));
    ASSERT_TRUE(QFile::link(elsewhere, pdfDir()));
    settings.printers = {"PDF", "PDF", "PDF", "PDF", "PDF", "PDF Set"};
    list.entries = {kBracket.toStdString(),
                    QString(QUILLSET_EXAMPLES_DIR "/harbour-offices.orvdrw").toStdString()};
    run();
    EXPECT_EQ(messages.shown, Strings{});
    // Every page went where the folder was opened, none through the link.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_EQ(QDir(dir.filePath("moved")).entryList(QDir::Files | QDir::Hidden).size(), 8);
}

TEST_F(HostFaultsTest, ADanglingLinkAtThePageNameIsNeverWrittenThrough)
{
    startHost();
    ASSERT_TRUE(QDir().mkpath(pdfDir()));
    const QString outside = dir.filePath("outside.pdf");
    const QString planted = QDir(pdfDir()).filePath("0001-mounting-bracket.DRW-Bracket.pdf");
    ASSERT_TRUE(QFile::link(outside, planted));
    list.entries = {kBracket.toStdString()};
    run();

    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(folderEntries(), (QStringList{"0001-mounting-bracket.DRW-Bracket.pdf",
                                            "0002-mounting-bracket.DRW-Bracket.pdf"}));
}

TEST_F(HostFaultsTest, NamesTooLongForTheFileSystemAreShortenedOnACharacterBoundary)
{
    startHost();
    const QString title = QString(70, QChar(0x0416)) + ".drw";  // 70 Cyrillic letters
    const QString sheet = QString(200, QChar(0x0416));          // 400 bytes of UTF-8
    list.entries = {writeDrawing(title, sheet).toStdString()};
    run();

    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
    const QStringList pages = folderEntries();
    ASSERT_EQ(pages.size(), 1);
    const QByteArray name = QFile::encodeName(pages.front());
    EXPECT_LE(name.size(), 255);
    // Both parts are cut to half the room each, between whole letters; count and ending stay.
    EXPECT_TRUE(QRegularExpression(QString("^0001-%1{50,}-%1{50,}\\.pdf$").arg(QChar(0x0416)))
                    .match(pages.front())
                    .hasMatch())
        << pages.front().toStdString();
}

// A socket that takes connections and never answers: a print scheduler that hangs.
class SilentScheduler {
public:
    explicit SilentScheduler(const QString& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::copy(encoded.begin(), encoded.end(), address.sun_path);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd_, 16) == 0;
    }
    ~SilentScheduler() { ::close(fd_); }
    bool isListening() const { return ok_; }

private:
    QString path_;
    int fd_ = -1;
    bool ok_ = false;
};

TEST_F(HostFaultsTest, AHungPrintSchedulerCostsAReasonNeverTheHost)
{
    const SilentScheduler scheduler(dir.filePath("cups.sock"));
    ASSERT_TRUE(scheduler.isListening());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CUPS_SERVER", dir.filePath("cups.sock"));
    host.setEnvironment(environment);
    startHost();  // takes its name without asking the scheduler anything

    const std::shared_ptr<HostApplication> app = automation::obtainHost();
    ASSERT_TRUE(app);
    std::int32_t loadErrors = 0;
    const auto doc = app->OpenDocSilent(kBracket.toStdString(), 3, loadErrors);
    ASSERT_TRUE(doc);

    // The default printer is looked up when first needed, under the time limit.
    try {
        doc->PrintOut2(1, 1, 1, false, "", 0.0, false, "");
        ADD_FAILURE() << "printing to the default printer of a hung scheduler succeeded";
    } catch (const HostRefused& refused) {
        EXPECT_NE(std::string(refused.what()).find("the print system (CUPS) did not answer"),
                  std::string::npos)
            << refused.what();
    }
    EXPECT_THROW(app->ActivePrinter("quillset-office"), HostRefused);

    // The PDF printer never asks the print system.
    app->ActivePrinter("PDF");
    doc->PrintOut2(1, 1, 1, false, "", 0.0, false, "");
    EXPECT_EQ(folderEntries().size(), 1);
}

// A machine without a print scheduler has no default printer: pages go to the PDF printer, and
// a named printer is refused in words a user understands. Nothing at the socket, or a socket
// file that nobody listens at (left by a scheduler that stopped), both mean no scheduler.
TEST_F(HostFaultsTest, WithoutAPrintSchedulerPagesGoToThePdfPrinter)
{
    {
        SilentScheduler stale(dir.filePath("stale.sock"));
        ASSERT_TRUE(stale.isListening());
    }
    for (const QString& socket : {dir.filePath("none.sock"), dir.filePath("stale.sock")}) {
        SCOPED_TRACE(socket.toStdString());
        host.kill();
        fakes::stopAnyHostOnTheBus();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CUPS_SERVER", socket);
        host.setEnvironment(environment);
        startHost();
        const std::shared_ptr<HostApplication> app = automation::obtainHost();
        ASSERT_TRUE(app);
        std::int32_t loadErrors = 0;
        const auto doc = app->OpenDocSilent(kBracket.toStdString(), 3, loadErrors);
        ASSERT_TRUE(doc);
        const qsizetype before = folderEntries().size();
        EXPECT_NO_THROW(doc->PrintOut2(1, 1, 1, false, "", 0.0, false, ""));
        EXPECT_EQ(folderEntries().size(), before + 1);
        try {
            app->ActivePrinter("quillset-office");
            ADD_FAILURE() << "a printer was chosen where no print system runs";
        } catch (const HostRefused& refused) {
            EXPECT_STREQ(refused.what(),
                         "no printer is named \"quillset-office\": no print "
                         "system is running");
        }
    }
}

TEST_F(HostFaultsTest, TheHostExitsWhenItsBusGoesAway)
{
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(daemon.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    QProcess orphan;
    orphan.setProcessEnvironment(environment);
    orphan.start(ORVANTA_HOST_PATH, {"--pdf-dir", pdfDir(), "--exit-when-idle"});
    ASSERT_TRUE(orphan.waitForStarted());

    {
        // A caller opens a document and is then killed, so nobody ever closes it.
        QDBusConnection caller = QDBusConnection::connectToBus(address, "faults-caller");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return caller.interface()->isServiceRegistered("Orvanta.Application").value(); },
            10000));
        QDBusMessage open = QDBusMessage::createMethodCall("Orvanta.Application", "/Application",
                                                           "Orvanta.Application", "OpenDoc");
        open << kBracket << 3;
        const QDBusMessage reply = caller.call(open, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
        ASSERT_NE(reply.arguments().value(0).value<QDBusObjectPath>().path(), "/");
        QDBusConnection::disconnectFromBus("faults-caller");
    }
    daemon.kill();
    daemon.waitForFinished();
    EXPECT_TRUE(orphan.waitForFinished(30000)) << "the host outlived its bus";
}

TEST_F(HostFaultsTest, AnIdleHostExitsOnceTheCallersThatOpenedDocumentsHaveLeft)
{
    ASSERT_TRUE(host.start({"--pdf-dir", pdfDir(), "--exit-when-idle", "--idle-timeout", "1"}));
    {
        // A caller on a connection of its own opens a document and leaves without closing it.
        QDBusConnection caller =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "idle-caller");
        QDBusMessage open = QDBusMessage::createMethodCall("Orvanta.Application", "/Application",
                                                           "Orvanta.Application", "OpenDoc");
        open << kBracket << 3;
        ASSERT_EQ(caller.call(open, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);

        // While the caller is there, its open document keeps the host.
        EXPECT_FALSE(host.waitForExit(2500));
    }
    QDBusConnection::disconnectFromBus("idle-caller");
    EXPECT_TRUE(host.waitForExit(30000));
}

TEST_F(HostFaultsTest, TheHostIsFoundBesideTheExecutable)
{
    qunsetenv("ORVANTA_HOST");
    EXPECT_EQ(automation::hostProgram(),
              QDir(QCoreApplication::applicationDirPath()).filePath("orvanta-host"));
}

TEST_F(HostFaultsTest, AHostProgramThatExitsAtOnceFailsAtOnce)
{
    qputenv("ORVANTA_HOST", "/bin/false");
    EXPECT_EQ(automation::obtainHost(), nullptr);
    qunsetenv("ORVANTA_HOST");
}

TEST_F(HostFaultsTest, AHostProgramThatNeverTakesTheNameIsEnded)
{
    const QString pidFile = dir.filePath("pid");
    const QString script = dir.filePath("silent-host");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("#!/bin/sh\necho $$ > '%1'\nexec sleep 300\n").arg(pidFile).toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ORVANTA_HOST", script.toUtf8());
    EXPECT_EQ(automation::obtainHost(), nullptr);
    qunsetenv("ORVANTA_HOST");

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 30000))
        << "the started program was left running";
}

TEST_F(HostFaultsTest, AHostThatGoesAwayDuringACallEndsTheWaitAtOnce)
{
    startHost();
    const std::shared_ptr<HostApplication> app = automation::obtainHost();
    ASSERT_TRUE(app);
    // The host stops answering; while the call waits the event loop keeps running, and the
    // host's leaving the bus ends the wait without the call's time limit.
    ::kill(static_cast<pid_t>(host.processId()), SIGSTOP);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 10) {
            ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
        }
    });
    ticker.start(50);
    EXPECT_THROW(app->DateCode(), HostGone);
    EXPECT_GE(ticks, 10);
    // Between calls too: the next call does not wait at all, so no tick comes in between.
    const int ticksBefore = ticks;
    EXPECT_THROW(app->DateCode(), HostGone);
    EXPECT_EQ(ticks, ticksBefore);
}

TEST_F(HostFaultsTest, ALongOpenKeepsItsCallerWaitingAndAnswersEveryoneElse)
{
    // Every opening is held while the flag file exists: a drawing that takes long to read.
    const QString flag = dir.filePath("hold");
    QFile(flag).open(QIODevice::WriteOnly);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANTA_TEST_HOLD_OPENS_WHILE", flag);
    host.setEnvironment(environment);
    startHost();

    QDBusConnection slow = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "slow");
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
    const auto message = [](const QString& member) {
        return QDBusMessage::createMethodCall("Orvanta.Application", "/Application",
                                              "Orvanta.Application", member);
    };
    QDBusMessage open = message("OpenDoc");
    open << kBracket << 3;
    QDBusPendingCall opening = slow.asyncCall(open, 300000);
    // The same caller's next call waits behind its open, to be answered in order.
    QDBusPendingCall after = slow.asyncCall(message("DateCode"), 300000);

    // Another caller is answered while the open is in progress.
    const QDBusMessage answered = other.call(message("DateCode"), QDBus::Block, 30000);
    ASSERT_EQ(answered.type(), QDBusMessage::ReplyMessage) << answered.errorMessage().toStdString();
    QDBusMessage printer = message("ActivePrinter");
    printer << "PDF";
    EXPECT_EQ(other.call(printer, QDBus::Block, 30000).type(), QDBusMessage::ReplyMessage);
    QCoreApplication::processEvents();
    EXPECT_FALSE(opening.isFinished());
    EXPECT_FALSE(after.isFinished());

    QFile::remove(flag);
    QDBusPendingCallWatcher(opening).waitForFinished();
    QDBusPendingCallWatcher(after).waitForFinished();
    ASSERT_FALSE(opening.isError()) << opening.error().message().toStdString();
    EXPECT_EQ(opening.reply().arguments().front().value<QDBusObjectPath>().path(), "/Documents/1");
    EXPECT_FALSE(after.isError());
    QDBusConnection::disconnectFromBus("slow");
    QDBusConnection::disconnectFromBus("other");
}

TEST_F(HostFaultsTest, AHostThatIsSlowToAnswerIsStillRunning)
{
    startHost();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString owner = bus.interface()->serviceOwner("Orvanta.Application");
    automation::HostLink link(bus, owner);
    // Stopped, the host answers nothing, but it is still on the bus: busy, not gone.
    ::kill(static_cast<pid_t>(host.processId()), SIGSTOP);
    // The call's own limit holds from the first call on, which also asks where to connect.
    QElapsedTimer waited;
    waited.start();
    try {
        link.call("/Application", "Orvanta.Application", "DateCode", {}, 500);
        ADD_FAILURE() << "a stopped host answered";
    } catch (const HostRefused& refused) {
        EXPECT_NE(std::string(refused.what()).find("still running"), std::string::npos)
            << refused.what();
        EXPECT_NE(std::string(refused.what()).find("asking for its version"), std::string::npos)
            << refused.what();
    } catch (const HostGone& gone) {
        ADD_FAILURE() << "a host still on the bus was taken for gone: " << gone.what();
    }
    EXPECT_LT(waited.elapsed(), 10000);
    ::kill(static_cast<pid_t>(host.processId()), SIGCONT);
    EXPECT_EQ(link.call("/Application", "Orvanta.Application", "DateCode").arguments().front(),
              2004100);
}

TEST_F(HostFaultsTest, ABrokenDrawingsReasonReachesTheSummary)
{
    startHost();
    const std::string broken = QUILLSET_TEST_DATA_DIR "/broken/duplicate-names.drw";
    list.entries = {broken};
    run();
    EXPECT_EQ(messages.shown, Strings{"These files were not printed:\n" + broken +
                                      ": could not be loaded: two sheets are named \"S\""});
}

TEST_F(HostFaultsTest, ScalesThatCannotBeDrawnAreRefusedWithAReason)
{
    startHost();
    const QString tiny = dir.filePath("tiny.drw");
    {
        const QJsonObject sheet{
            {"name", "S"},
            {"paperSize", 1},
            {"size", QJsonArray{1e-6, 1e-6}},
            {"items", QJsonArray{QJsonObject{{"text", QJsonArray{0, 0, "words"}}}}}};
        QFile file(tiny);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"format", "orvanta-drawing"},
                                             {"version", 1},
                                             {"sheets", QJsonArray{sheet}}})
                       .toJson());
    }
    const std::shared_ptr<HostApplication> app = automation::obtainHost();
    ASSERT_TRUE(app);
    app->ActivePrinter("PDF");
    std::int32_t loadErrors = 0;
    const auto bracket = app->OpenDocSilent(kBracket.toStdString(), 3, loadErrors);
    const auto tinySheet = app->OpenDocSilent(tiny.toStdString(), 3, loadErrors);
    ASSERT_TRUE(bracket && tinySheet);

    const struct {
        std::shared_ptr<HostDocument> doc;
        double scale;
        const char* why;
    } cases[] = {
        {bracket, 1e308, "larger than the largest scale"},
        {bracket, 10001.0, "larger than the largest scale"},
        {tinySheet, 0.0, "too small to fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        try {
            c.doc->PrintOut2(1, 1, 1, false, "", c.scale, false, "");
            ADD_FAILURE() << "printed";
        } catch (const HostRefused& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.why), std::string::npos) << refused.what();
        }
    }
    bracket->PrintOut2(1, 1, 1, false, "", 10000.0, false, "");
    EXPECT_EQ(folderEntries().size(), 1);
}

}  // namespace
}  // namespace quillset
