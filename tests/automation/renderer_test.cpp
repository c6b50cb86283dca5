// SPDX-License-Identifier: Apache-2.0
// orvanta-host with drawings that once stopped it: pages that never ended, memory without end, a
// renderer that crashes. Each costs one refused call with its reason, or now simply prints,
// while every other caller is answered and prints meanwhile; and the host ends when asked,
// whatever its renderers are doing.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <set>

#include <sys/resource.h>
#include <utility>
#include <vector>

#include "support/drawing_set_fixtures.h"
#include "support/host_calls.h"
#include "support/pdf_pages.h"
#include "support/real_host_run.h"

namespace quillset {
namespace {

using fakes::applicationCall;
using fakes::openAndPrint;
using fakes::printOutCall;
using Strings = std::vector<std::string>;
using Pairs = std::vector<std::pair<int, QString>>;

const QString kBracket = QStringLiteral(QUILLSET_EXAMPLES_DIR "/mounting-bracket.DRW");

// Builds tagged drawing text in the order the pairs are given: each pair becomes two lines, the
// code in decimal and then the value in UTF-8. For example, {{0, "SECTION"}, {2, "ENTITIES"}}
// gives "0\nSECTION\n2\nENTITIES\n", and an empty list gives an empty array.
QByteArray dxf(const Pairs& pairs)
{
    QByteArray out;
    for (const auto& [code, value] : pairs) {
        out += QByteArray::number(code) + '\n' + value.toUtf8() + '\n';
    }
    return out;
}

// A hatch of one arc-edged loop (its end angle given) filled with one family of pattern lines
// (its base given).
QByteArray hatchDxf(const QString& arcEnd, const QString& patternBaseX)
{
    // Only the two arguments vary. Each test input pushes one of them to a huge magnitude and
    // keeps the other ordinary: an end angle of -1e300 with base 0, or an end angle of 360 with
    // base 1e300.
    return dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "HATCH"},  {8, "0"},           {10, "0"},
                {20, "0"},      {30, "0"},       {2, "ANSI31"}, {70, "0"},          {71, "0"},
                {91, "1"},      {92, "0"},       {93, "1"},     {72, "2"},          {10, "0"},
                {20, "0"},      {40, "10"},      {50, "0"},     {51, arcEnd},       {73, "1"},
                {97, "0"},      {75, "0"},       {76, "1"},     {52, "0"},          {41, "1"},
                {77, "0"},      {78, "1"},       {53, "45"},    {43, patternBaseX}, {44, "0"},
                {45, "0"},      {46, "3.175"},   {79, "0"},     {98, "0"},          {0, "ENDSEC"},
                {0, "EOF"}});
}

// Adds to the real-host fixture three helpers: starting the host with options, a fault hook or a
// whole environment; writing inputs into the test's folder; and listing the PDFs the host printed.
class RendererTest : public fakes::RealHostRunTest {
protected:
    // The environment is taken by value, so inserting the fault hook never touches the caller's
    // copy. An empty fault leaves ORVANTA_TEST_RENDERER_FAULT unset, and "--pdf-dir" always comes
    // before the test's own options.
    void startHost(const QStringList& options = {}, const QString& fault = {},
                   QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        if (!fault.isEmpty()) {
            environment.insert("ORVANTA_TEST_RENDERER_FAULT", fault);
        }
        host.setEnvironment(environment);
        // If the host does not start, its standard error is shown, since that is where its reason
        // is written.
        ASSERT_TRUE(host.start(QStringList{"--pdf-dir", pdfDir()} + options))
            << host.standardError().toStdString();
    }

    // Returns the full path so that callers can hand it to the host. A failed open is recorded as
    // a test failure, but the path is still returned.
    QString write(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    QStringList pages() const
    {
        // Only files matching *.pdf, sorted by name, so its size is the number of pages the host
        // printed into the folder.
        return QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }
};

TEST_F(RendererTest, DrawingsThatOnceStoppedTheHostPrintOrAreRefusedWithTheirReason)
{
    // The timeout is generous, so a pass shows these inputs were handled rather than cut off by
    // the clock. Any input that hit the timeout would add a second reason to the one summary
    // expected below.
    startHost({"--render-timeout", "60"});
    // Each of these once hung a thread of the host for good, or grew it without end.
    const QString ellipse = write("ellipse.dxf", dxf({{0, "SECTION"},
                                                      {2, "ENTITIES"},
                                                      {0, "ELLIPSE"},
                                                      {8, "0"},
                                                      {10, "0"},
                                                      {20, "0"},
                                                      {30, "0"},
                                                      {11, "10"},
                                                      {21, "0"},
                                                      {31, "0"},
                                                      {40, "0.5"},
                                                      {41, "1e300"},
                                                      {42, "6.28"},
                                                      {0, "ENDSEC"},
                                                      {0, "EOF"}}));
    // An arc-edged hatch loop whose end angle is -1e300.
    const QString arcEdge = write("arc-edge.dxf", hatchDxf("-1e300", "0"));
    // An ordinary full-circle loop whose pattern lines have a base of 1e300.
    const QString patternBase = write("pattern-base.dxf", hatchDxf("360", "1e300"));
    // A sheet in the host's own drawing format with one circle item whose third number is 1e300.
    const QString circle = write("circle.drw", R"({"format": "orvanta-drawing", "version": 1,
        "sheets": [{"name": "Huge", "paperSize": 1, "items": [{"circle": [100, 100, 1e300]}]}]})");
    // The block WORDS holds one text of 208 characters, and the INSERT places it with 2000 and
    // 1000 under codes 70 and 71. Per the expected reason, the texts the sheet then holds exceed
    // the 200000 characters a page may hold, though 208 alone does not.
    Pairs textArray{{0, "SECTION"},
                    {2, "BLOCKS"},
                    {0, "BLOCK"},
                    {8, "0"},
                    {2, "WORDS"},
                    {70, "0"},
                    {10, "0"},
                    {20, "0"},
                    {30, "0"},
                    {3, "WORDS"},
                    {0, "TEXT"},
                    {8, "0"},
                    {10, "0"},
                    {20, "0"},
                    {30, "0"},
                    {40, "1"},
                    {1, QString(208, 'W')},
                    {0, "ENDBLK"},
                    {8, "0"},
                    {0, "ENDSEC"},
                    {0, "SECTION"},
                    {2, "ENTITIES"},
                    {0, "INSERT"},
                    {8, "0"},
                    {2, "WORDS"},
                    {10, "0"},
                    {20, "0"},
                    {30, "0"},
                    {70, "2000"},
                    {71, "1000"},
                    {44, "300"},
                    {45, "2"},
                    {0, "ENDSEC"},
                    {0, "EOF"}};
    const QString words = write("text-array.dxf", dxf(textArray));
    // The base run prints these entries in list order, so the one refused file is named in a
    // single summary.
    for (const QString& path : {ellipse, arcEdge, patternBase, circle, words}) {
        list.entries.push_back(path.toStdString());
    }
    run();

    // Four of the five inputs print; the page names are shown if the count is wrong.
    EXPECT_EQ(pages().size(), 4) << pages().join(", ").toStdString();
    // Exactly one message is shown, and it names only the text array, so the other four inputs
    // were printed and not refused.
    EXPECT_EQ(messages.shown, Strings{"These files were not printed:\n" + words.toStdString() +
                                      ": printing failed: sheet Model: the sheet's "
                                      "texts hold more than the 200000 "
                                      "characters a page may hold"});
}

// A host's environment in which every renderer is the lying one, in front of the real one.
QProcessEnvironment lyingRenderers(const QString& lie)
{
    // Starts from this process's own environment, so the host inherits everything the test has and
    // gains only the three variables below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The host starts the lying renderer in place of its own.
    environment.insert("ORVANTA_RENDERER", LYING_RENDERER_PATH);
    // Tells the lying renderer where the real renderer is.
    environment.insert("ORVANTA_TEST_REAL_RENDERER", ORVANTA_RENDER_PATH);
    // Chooses which lie it tells.
    environment.insert("ORVANTA_TEST_LIE", lie);
    return environment;
}

// The host's children that still run (a killed one that is not yet reaped runs no more).
std::set<QByteArray> liveChildren(qint64 pid)
{
    // This Linux procfs file lists, space-separated, the children of the host's main thread.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    std::set<QByteArray> live;
    // An unreadable file, for instance once the host has gone, yields an empty set.
    if (!children.open(QIODevice::ReadOnly)) {
        return live;
    }
    // simplified() trims the trailing newline and collapses spaces, so splitting yields bare pids.
    // An empty file gives one empty entry, which the isEmpty check skips.
    for (const QByteArray& child : children.readAll().simplified().split(' ')) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(child)));
        if (!child.isEmpty() && stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            // A stat line reads "pid (name) state ...", and the name may hold spaces or ')'.
            // Searching from the last ')' and skipping ") " reaches the state. For "123 (orv
            // render) S ..." the last ')' is at 15, so the state is at 17, 'S'. A line with no ')'
            // gives 1, which the check below rejects.
            const qsizetype state = line.lastIndexOf(')') + 2;
            // 'Z' marks a zombie: a renderer that was killed but not yet reaped is not counted as
            // live.
            if (state > 1 && state < line.size() && line[state] != 'Z') {
                live.insert(child);
            }
        }
    }
    return live;
}

// A PDF whose one page hangs below depth levels of page tree nodes.
QByteArray deepPageTree(int depth)
{
    // Objects are numbered from 1 in the order they are added: the catalog is 1, the page tree
    // nodes are 2 to depth+1 with each node's one kid being the next, and the page is depth+2. For
    // a depth of 3 that gives catalog 1, nodes 2, 3 and 4, and page 5 with parent 4.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // Each object's byte offset is recorded before it is appended, and its number is the count
    // after the push, so the offsets list and the numbering stay in step.
    const auto object = [&](const QByteArray& body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    for (int level = 0; level < depth; ++level) {
        const int self = level + 2;
        // The root node, object 2, is the catalog's /Pages and has no /Parent.
        const QByteArray parent =
            level == 0 ? QByteArray() : " /Parent " + QByteArray::number(self - 1) + " 0 R";
        object("<< /Type /Pages /Kids [" + QByteArray::number(self + 1) + " 0 R] /Count 1" +
               parent + " >>");
    }
    // The page's parent is the last node, depth+1.
    object("<< /Type /Page /Parent " + QByteArray::number(depth + 1) +
           " 0 R /MediaBox [0 0 612 792] >>");
    // The cross-reference table starts here; startxref must point at this byte offset.
    const qsizetype xref = pdf.size();
    // The table covers object 0, the free head of the list, plus every written object, hence
    // offsets.size() + 1.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        // Each entry is a ten-digit zero-padded offset, generation 00000 and "n" for in use,
        // making the 20-byte line the PDF cross-reference format requires.
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

TEST_F(RendererTest, APageTreeNestedBeyondReasonIsRefusedWithItsReason)
{
    startHost();
    // A tree 100000 levels deep, far past the 256 the host accepts.
    const QString deep = write("deep.pdf", deepPageTree(100000));
    // A tree 3 levels deep, well within the limit.
    const QString shallow = write("shallow.pdf", deepPageTree(3));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // openAndPrint answers "not loaded" when the document cannot be opened, and an empty string
    // when it printed.
    EXPECT_EQ(openAndPrint(bus, deep).toStdString(), "not loaded");
    EXPECT_EQ(openAndPrint(bus, shallow).toStdString(), "");
    // The host is killed before its standard error is searched for the reason it gave on refusing
    // the deep file.
    host.kill();
    EXPECT_TRUE(host.standardError().contains("cannot load " + deep +
                                              ": the PDF's page tree is nested more than 256 deep"))
        << host.standardError().toStdString();
}

TEST_F(RendererTest, ARendererThatHangsCrashesOrGrowsCostsOnePageWithItsReason)
{
    // Each fault gets its own limit. The hang case has a 2-second clock so it ends quickly. The
    // spin case gets a 60-second clock, so the 1-second processor-time limit, not the clock, is
    // what stops it.
    const struct {
        const char* fault;
        QStringList options;
        const char* why;
    } cases[] = {
        {"hang", {"--render-timeout", "2"}, "drawing sheet Bracket took longer than 2 s"},
        {"crash", {}, "drawing sheet Bracket stopped its renderer (signal 6, Aborted)"},
        {"allocate", {"--render-memory", "256M"}, "drawing sheet Bracket needed more than 256 MiB"},
        {"spin",
         {"--render-cpu", "1", "--render-timeout", "60"},
         "drawing sheet Bracket took more than 1 s of processor time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case starts a fresh host, so a renderer replaced in one case cannot affect the
        // next.
        host.kill();
        // The fault is a worker's test hook: it strikes whichever sheet is named Bracket.
        startHost(c.options, QStringLiteral("%1:Bracket").arg(c.fault));
        // Waits until the fresh host has its two renderers running before taking the snapshot to
        // compare against.
        ASSERT_TRUE(QTest::qWaitFor([&] { return liveChildren(host.processId()).size() == 2; }));
        const std::set<QByteArray> before = liveChildren(host.processId());
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The faulting sheet costs only this call, which is refused with the reason given in the
        // table.
        EXPECT_EQ(openAndPrint(bus, kBracket).toStdString(), c.why);
        // The renderer is replaced, by a process of its own: the next page prints.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const std::set<QByteArray> now = liveChildren(host.processId());
            // Replaced means the same number of live renderers but a different set of pids.
            return now.size() == 2 && now != before;
        }));
        const QString sample = QStringLiteral(QUILLSET_EXAMPLES_DIR "/harbour-offices.orvdrw");
        // A print on the replacement renderer succeeds.
        EXPECT_EQ(openAndPrint(bus, sample).toStdString(), "");
    }
}

TEST_F(RendererTest, OthersPrintWhileOneCallersPageHangs)
{
    startHost({"--render-timeout", "8"}, "hang:Bracket");
    // Two separate named connections, so the blocked print on one cannot hold up the calls made on
    // the other.
    QDBusConnection stuck = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stuck");
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
    // OpenDoc answers with a document object path. "/" stands for a document that was not opened,
    // as the assertion below relies on.
    const QDBusMessage opened =
        stuck.call(applicationCall("OpenDoc", {kBracket, 3}), QDBus::Block, 30000);
    const QString document = opened.arguments().front().value<QDBusObjectPath>().path();
    ASSERT_NE(document, "/");
    // Selecting the PDF printer sends printed pages into the folder that pages() reads.
    stuck.call(applicationCall("ActivePrinter", {"PDF"}), QDBus::Block, 30000);
    // The call's own D-Bus timeout of 300 s far outlasts the host's 8 s, so the reply that ends
    // this call is the host's refusal.
    QDBusPendingCall hanging = stuck.asyncCall(printOutCall(document), 300000);

    // Two renderers at least: the other caller's drawings are read and printed meanwhile.
    const QString sample = QStringLiteral(QUILLSET_EXAMPLES_DIR "/harbour-offices.orvdrw");
    for (int i = 0; i < 3; ++i) {
        // All three prints finish while the stuck caller's page is still inside its renderer.
        EXPECT_EQ(openAndPrint(other, sample).toStdString(), "");
    }
    // Delivers any reply already queued, so the hanging call reads as unfinished only because the
    // host has not answered it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(hanging.isFinished());
    // The three pages are all the other caller's; the hanging page has printed nothing.
    EXPECT_EQ(pages().size(), 3);

    // Blocks until the host's 8-second limit ends the hanging page.
    QDBusPendingCallWatcher(hanging).waitForFinished();
    EXPECT_EQ(hanging.error().message(), "drawing sheet Bracket took longer than 8 s");
    QDBusConnection::disconnectFromBus("stuck");
    QDBusConnection::disconnectFromBus("other");
}

TEST_F(RendererTest, APlacedPdfPageHasItsInkInAGermanLocale)
{
    // A private copy of the German locale, whose decimal separator is a comma.
    const QString locales = dir.filePath("locales");
    ASSERT_TRUE(QDir().mkpath(locales));
    QProcess localedef;
    // localedef compiles the German locale into the test's own folder, so nothing needs installing
    // system-wide.
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"});
    ASSERT_TRUE(localedef.waitForFinished(60000));
    // On failure, localedef's standard error is shown to explain why the locale was not built.
    ASSERT_TRUE(QFile::exists(locales + "/de_DE.UTF-8"))
        << localedef.readAllStandardError().toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LOCPATH makes the C library look for locales in the private folder.
    environment.insert("LOCPATH", locales);
    // LC_ALL overrides every locale category, number formatting included.
    environment.insert("LC_ALL", "de_DE.UTF-8");
    startHost({}, {}, environment);

    const QString source = dir.filePath("set.pdf");
    fakes::writeFixturePdf(source, fakes::mixedDrawingSet());
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_EQ(openAndPrint(bus, source).toStdString(), "");
    // The mixed drawing set prints as exactly one page.
    ASSERT_EQ(pages().size(), 1);

    // Judged as a reader sees it: the page rendered, and its ink counted.
    QProcess render;
    // pdftoppm renders the page in grey at 30 dpi. -singlefile drops the page number from the
    // name, so the output is page.pgm.
    render.start("pdftoppm", {"-gray", "-r", "30", "-singlefile",
                              QDir(pdfDir()).filePath(pages().front()), dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    QImage page(dir.filePath("page.pgm"));
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // A pixel counts as dark when its grey value is under 128; the comparison adds 1 or 0.
            dark += qGray(page.pixel(x, y)) < 128;
        }
    }
    // A blank page would count no dark pixels, so more than 50 shows ink was actually drawn.
    EXPECT_GT(dark, 50);
}

TEST_F(RendererTest, ARendererThatLiesCostsItsOwnJobAndIsReplacedWhenItCannotBeTrusted)
{
    // Open marks lies that show when the document is opened, Print marks lies that show when it is
    // printed, and Either marks a lie whose effect races the deadline.
    enum class Stage { Open, Print, Either };
    const struct {
        const char* lie;
        Stage stage;
        const char* why;  // empty where the lie races the deadline
        bool replaced;
    } cases[] = {
        {"wrong-job", Stage::Print,
         "drawing sheet Liar failed: the renderer answered a question it was not asked", true},
        {"malformed-failure", Stage::Print,
         "drawing sheet Liar failed: the renderer's answer is broken", true},
        {"out-of-memory-and-carry-on", Stage::Print, "drawing sheet Liar needed more than 2 GiB",
         true},
        // Words are only words: a refusal that speaks of memory leaves a sound renderer be.
        {"words-of-memory", Stage::Print, "out of memory", false},
        {"many-warnings", Stage::Print,
         "drawing sheet Liar failed: the renderer's answer is broken", true},
        {"huge-length-then-silence", Stage::Print, "drawing sheet Liar took longer than 1 s", true},
        {"truncated-frame", Stage::Print, "drawing sheet Liar stopped its renderer (exit status 0)",
         true},
        {"never-answers", Stage::Print, "drawing sheet Liar took longer than 1 s", true},
        // Whole as a frame, but no page: refused before any printer sees it.
        {"not-pdf", Stage::Print, "the renderer's page is not a PDF that can be read (", false},
        {"answer-at-deadline", Stage::Either, "", true},
        {"huge-sheet-count", Stage::Open,
         "reading liar.drw failed: the renderer's answer is broken", true},
        {"nan-size", Stage::Open, "reading liar.drw failed: the renderer's answer is broken", true},
        {"infinite-size", Stage::Open, "reading liar.drw failed: the renderer's answer is broken",
         true},
        {"huge-size", Stage::Open, "reading liar.drw failed: the renderer's answer is broken",
         true},
        {"negative-size", Stage::Open, "reading liar.drw failed: the renderer's answer is broken",
         true},
    };
    // The liar's file needs no real content, since the lying renderer answers for it.
    const QString liar = write("liar.drw", "{}");
    // honest.drw sits in the same folder as liar.drw, so printing it first binds the renderer that
    // the liar will later use.
    const QString honest = dir.filePath("honest.drw");
    ASSERT_TRUE(QFile::copy(kBracket, honest));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lie);
        host.kill();
        QProcessEnvironment environment = lyingRenderers(c.lie);
        // A 1-second render clock, which the timeout reasons in the table name.
        environment.insert("ORVANTA_RENDER_TIMEOUT", "1");
        startHost({}, {}, environment);
        // One renderer for the liar's folder, one for the other caller's, each started for it.
        QDBusConnection warming = QDBusConnection::sessionBus();
        ASSERT_EQ(openAndPrint(warming, honest).toStdString(), "");
        // kBracket lies in the examples folder, so printing it binds the second renderer, the one
        // the other caller uses later.
        ASSERT_EQ(openAndPrint(warming, kBracket).toStdString(), "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return liveChildren(host.processId()).size() == 2; }));
        const std::set<QByteArray> before = liveChildren(host.processId());

        QDBusConnection liars = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "liar");
        const QDBusMessage opened =
            liars.call(applicationCall("OpenDoc", {liar, 3}), QDBus::Block, 30000);
        // value(0) yields an empty path rather than failing when the reply carries no arguments.
        const QString document = opened.arguments().value(0).value<QDBusObjectPath>().path();
        if (c.stage == Stage::Open) {
            // A lie at opening leaves the document unopened, shown as "/".
            EXPECT_EQ(document, "/");
        } else {
            ASSERT_NE(document, "/");
            liars.call(applicationCall("ActivePrinter", {"PDF"}), QDBus::Block, 30000);
            const QDBusMessage printed = liars.call(printOutCall(document), QDBus::Block, 30000);
            // For Either, the print is still made, but its reason is not checked because the
            // answer may arrive before or after the deadline.
            if (c.stage == Stage::Print) {
                // A prefix match, because some reasons carry detail after what the table gives, as
                // the not-pdf reason that ends in "(" does.
                EXPECT_TRUE(printed.errorMessage().startsWith(c.why))
                    << printed.errorMessage().toStdString();
            }
        }
        // The liar's connection is closed before the other caller starts.
        QDBusConnection::disconnectFromBus("liar");

        // Another caller is answered and prints, on a renderer that tells the truth.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
        // Whatever the lie did, a different caller still opens and prints.
        EXPECT_EQ(openAndPrint(other, kBracket).toStdString(), "");
        QDBusConnection::disconnectFromBus("other");
        // The host is back to two live renderers, whether or not it replaced one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return liveChildren(host.processId()).size() == 2; }))
            << liveChildren(host.processId()).size();
        if (c.stage != Stage::Either) {
            // The set changes exactly when the host replaced the liar's renderer. For
            // words-of-memory and not-pdf the renderer stays, since its answer was sound.
            EXPECT_EQ(liveChildren(host.processId()) != before, c.replaced);
        }
    }
}

TEST_F(RendererTest, ASetWhoseRendererIsLostWhileBindingIsBoundByAnother)
{
    const QString liar = dir.filePath("liar.drw");
    ASSERT_TRUE(QFile::copy(kBracket, liar));
    // The lying renderer crashes once while binding the set; this file exists afterwards, as
    // checked below.
    const QString flag = dir.filePath("bound-once");
    QProcessEnvironment environment = lyingRenderers("crash-binding-once");
    environment.insert("ORVANTA_TEST_LIE_FLAG", flag);
    startHost({}, {}, environment);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The "PDF Set" printer gathers the document's pages into one set, which is bound when the
    // document is closed.
    bus.call(applicationCall("ActivePrinter", {"PDF Set"}), QDBus::Block, 30000);
    const QString document = fakes::openDocument(bus, liar);
    ASSERT_NE(document, "/");
    ASSERT_EQ(bus.call(printOutCall(document), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    // The document is closed by its file name, and that is when the set is bound.
    const QDBusMessage closed =
        bus.call(applicationCall("QuitDoc", {"liar.drw"}), QDBus::Block, 30000);
    EXPECT_EQ(closed.type(), QDBusMessage::ReplyMessage) << closed.errorMessage().toStdString();
    // A renderer died binding it, and the set is whole all the same.
    EXPECT_TRUE(QFile::exists(flag));
    // The bound set is whole: one page, made by the renderer that replaced the one that crashed.
    EXPECT_EQ(fakes::pdfPageSizes(QDir(pdfDir()).filePath("liar.pdf")).size(), 1);
}

TEST_F(RendererTest, RenderersThatCannotStartAreTriedAFewTimesThenTheReasonIsSaid)
{
    // The host's own address space is held below what its renderers are to have, so every
    // renderer fails to set its limit as it starts.
    host.setChildSetup([] {
        // Soft and hard limits are both 3 GiB (3 << 30 = 3221225472 bytes). An unprivileged
        // process cannot raise its hard limit, so a renderer that inherits this cannot set the 4
        // GiB it is asked for.
        const rlimit held{rlim_t(3) << 30, rlim_t(3) << 30};
        ::setrlimit(RLIMIT_AS, &held);
    });
    // 4G is read as 4096 MiB, the figure the expected reason gives.
    startHost({"--render-memory", "4G"});
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The renderer never starts, so the document is not loaded.
    EXPECT_EQ(openAndPrint(bus, kBracket).toStdString(), "not loaded");
    // The host is killed before its standard error is searched for the reason.
    host.kill();
    EXPECT_TRUE(host.standardError().contains(
        "cannot load " + kBracket +
        ": reading mounting-bracket.DRW failed: the renderer cannot limit its memory to 4096 MiB "
        "(Operation not permitted): the host's own limit is lower"))
        << host.standardError().toStdString();
}

TEST_F(RendererTest, ARendererCanNeitherConnectNorRunProgramsNorTouchFilesBeyondItsDrawings)
{
    const QString bracket = dir.filePath("bracket.drw");
    ASSERT_TRUE(QFile::copy(kBracket, bracket));
    const struct {
        const char* escape;
        const char* why;
    } cases[] = {
        {"socket", "the sandbox held: socket was refused (Operation not permitted)"},
        {"exec", "the sandbox held: exec was refused (Operation not permitted)"},
        {"write", "the sandbox held: write was refused (Permission denied)"},
        {"read", "the sandbox held: read was refused (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escape);
        host.kill();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The escape hook makes the renderer try one forbidden action on the sheet named Bracket
        // and report how it was refused.
        environment.insert("ORVANTA_TEST_RENDERER_ESCAPE",
                           QStringLiteral("%1:Bracket").arg(c.escape));
        startHost({}, {}, environment);
        QDBusConnection bus = QDBusConnection::sessionBus();
        EXPECT_EQ(openAndPrint(bus, bracket).toStdString(), c.why);
    }
    // No file named escaped is in the test's folder after all four attempts.
    EXPECT_FALSE(QFile::exists(dir.filePath("escaped")));
}

// The renderers of a process: those whose parent it is.
QSet<qint64> renderersOf(qint64 host)
{
    // Scans all of /proc for processes whose parent is the host. Unlike liveChildren, this finds
    // children of any of the host's threads, and it counts zombies too.
    QSet<qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            // pid (name) state ppid: the name may hold spaces.
            if (line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() == host) {
                children << entry.toLongLong();
            }
        }
    }
    return children;
}

// A run that names its drawings' folders has them read by the renderers it has, however many
// folders: none is ended to make way for the next folder, and each still reads nothing else.
// Drawings beyond the folders named get renderers of their own.
TEST_F(RendererTest, ARunsDrawingsInManyFoldersAreReadByTheRenderersThereAre)
{
    QStringList folders;
    for (const char* name : {"a", "b", "c", "d"}) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(name)));
        ASSERT_TRUE(QFile::copy(kBracket, dir.filePath(name) + "/bracket.drw"));
        folders << dir.filePath(name);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the read escape, each print answers the sandbox message, which shows a renderer reached
    // that folder's drawing and still could not read anything else.
    environment.insert("ORVANTA_TEST_RENDERER_ESCAPE", "read:Bracket");
    startHost({}, {}, environment);
    QDBusConnection run = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "run");
    // Names all four folders to the host before any drawing in them is printed.
    ASSERT_EQ(run.call(applicationCall("SetRunFolders", {folders}), QDBus::Block, 30000).type(),
              QDBusMessage::ReplyMessage);
    const std::string held = "the sandbox held: read was refused (Permission denied)";
    EXPECT_EQ(openAndPrint(run, folders[0] + "/bracket.drw").toStdString(), held);
    // The renderers as they stand after the first folder's drawing.
    const QSet<qint64> renderers = renderersOf(host.processId());
    EXPECT_FALSE(renderers.isEmpty());
    for (const QString& folder : folders.mid(1)) {
        EXPECT_EQ(openAndPrint(run, folder + "/bracket.drw").toStdString(), held);
    }
    // Reading the other three folders started and ended no renderer.
    EXPECT_EQ(renderersOf(host.processId()), renderers);

    // Beyond them, each folder binds a renderer of its own: past those there are, one is ended.
    const int rendererCount = static_cast<int>(renderers.size());
    // One more folder than there are renderers, so at least one renderer has to be ended to make
    // way.
    for (int i = 0; i <= rendererCount; ++i) {
        const QString beyond = dir.filePath(QStringLiteral("beyond-%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(beyond));
        ASSERT_TRUE(QFile::copy(kBracket, beyond + "/bracket.drw"));
        EXPECT_EQ(openAndPrint(run, beyond + "/bracket.drw").toStdString(), held);
    }
    // Past the named folders, the set of renderers changed.
    EXPECT_NE(renderersOf(host.processId()), renderers);
    QDBusConnection::disconnectFromBus("run");
}

TEST_F(RendererTest, AHostKilledOutrightLeavesNothingBehindTheNextOne)
{
    // The host's own folders go where this test looks: its socket's and its renderers'.
    const QString runtime = dir.filePath("runtime");
    const QString temporary = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(temporary));
    // The runtime folder is owner-only, as XDG_RUNTIME_DIR is expected to be.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("TMPDIR", temporary);
    // Counts the host's folders in the runtime folder together with its renderers' folders in the
    // temporary folder.
    const auto left = [&] {
        return QDir(runtime).entryList({"orvanta-host-*"}, QDir::Dirs) +
               QDir(temporary).entryList({"orvanta-render-*"}, QDir::Dirs);
    };
    startHost({}, {}, environment);
    // Waits until the running host has made three such folders.
    ASSERT_TRUE(QTest::qWaitFor([&] { return left().size() == 3; }))
        << left().join(", ").toStdString();
    host.kill();
    // A host that could not clean up after itself leaves its folders...
    ASSERT_TRUE(QTest::qWaitFor([&] { return left().size() == 3; }));
    // The killed host's folders, by name.
    const QStringList killed = left();
    // ...and the next host removes them, and keeps its own.
    startHost({}, {}, environment);
    // The new host again has three folders, and the loop below checks that none of them is the
    // killed host's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return left().size() == 3; }));
    for (const QString& folder : killed) {
        EXPECT_FALSE(left().contains(folder)) << folder.toStdString();
    }
}

TEST_F(RendererTest, TheHostEndsWhenAskedWhateverItsRenderersAreDoing)
{
    // No render timeout is given, so the hanging page would wait out the host's default limit.
    startHost({}, "hang:Bracket");
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage opened =
        bus.call(applicationCall("OpenDoc", {kBracket, 3}), QDBus::Block, 30000);
    const QString document = opened.arguments().front().value<QDBusObjectPath>().path();
    ASSERT_NE(document, "/");
    // The D-Bus timeout of 300 s keeps the call open well past the moment the host is asked to
    // end.
    QDBusPendingCall hanging = bus.asyncCall(printOutCall(document), 300000);
    // The page is in a renderer when the host is asked to end.
    QTest::qWait(300);
    EXPECT_FALSE(hanging.isFinished());
    const qint64 pid = host.processId();
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    ASSERT_TRUE(children.open(QIODevice::ReadOnly));
    // The renderer pids are taken now, since the host's children file vanishes once the host
    // exits.
    const QList<QByteArray> renderers = children.readAll().trimmed().split(' ');
    EXPECT_GE(renderers.size(), 2);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // The page would hang for the default two minutes: the host does not wait for it.
    EXPECT_TRUE(host.waitForExit(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::none_of(renderers.begin(), renderers.end(), [](const QByteArray& renderer) {
            // A process's /proc entry remains until it is reaped, so a missing cmdline means each
            // renderer has ended and been reaped.
            return QFile::exists(
                QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(renderer)));
        });
    }));
}

}  // namespace
}  // namespace quillset
