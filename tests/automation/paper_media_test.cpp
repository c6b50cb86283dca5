// SPDX-License-Identifier: Apache-2.0
// Which of a queue's papers each sheet goes on, as the print system was asked, and what the run
// says when the paper cuts a sheet off or cannot hold it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "support/cups_jobs.h"
#include "support/pdf_pages.h"
#include "support/real_host_run.h"

namespace quillset {
namespace {

class PaperMediaTest : public fakes::RealHostRunTest {
protected:
    void SetUp() override
    {
        RealHostRunTest::SetUp();
        if (qEnvironmentVariable("QUILLSET_TEST_CUPS_SPOOL").isEmpty()) {
            GTEST_SKIP() << "needs the private CUPS scheduler that ./test.sh starts";
        }
        ASSERT_TRUE(host.start({QStringLiteral("--pdf-dir"), pdfDir()}));
    }

    // An SVG sheet of this size in millimetres, outlined.
    std::string sheet(const QString& name, double widthMm, double heightMm)
    {
        const QString path = dir.filePath(name + QStringLiteral(".svg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // A frame 5 mm inside the edge, beyond a page's unprintable edge, and a disc in the
        // middle.
        file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1mm\" "
                                  "height=\"%2mm\" viewBox=\"0 0 %1 %2\"><rect x=\"5\" y=\"5\" "
                                  "width=\"%3\" height=\"%4\" fill=\"none\" stroke=\"black\"/>"
                                  "<circle cx=\"%5\" cy=\"%6\" r=\"10\"/></svg>")
                       .arg(widthMm)
                       .arg(heightMm)
                       .arg(widthMm - 10)
                       .arg(heightMm - 10)
                       .arg(widthMm / 2)
                       .arg(heightMm / 2)
                       .toUtf8());
        return path.toStdString();
    }

    // What the scheduler was asked for each job after the first `before`: "media scaling".
    QStringList askedAfter(int before, int count)
    {
        const QMap<int, fakes::CupsJob> jobs = fakes::cupsJobsOnceThere(before + count);
        EXPECT_GE(jobs.size(), before + count);
        QStringList asked;
        for (const int job : jobs.keys().mid(before)) {
            const QMap<QString, QString> attributes = fakes::cupsJobAttributes(job);
            asked << attributes.value("media") + u' ' + attributes.value("print-scaling");
        }
        return asked;
    }

    // Prints the list on the queue, at 1:1, A sheets on their usual Letter and every other
    // size on its own: the warnings of every file, in list order.
    std::vector<std::vector<std::string>> printOn(const std::string& queue)
    {
        settings.printers.fill(queue);
        settings.scales.fill("1");
        settings.papers.fill("own");
        settings.papers[0] = "";
        fakes::RecordingObserver observer;
        RunPrintJob({list, progress, settings, messages, automation::obtainHost, &observer});
        std::vector<std::vector<std::string>> warnings;
        for (const FileResult& result : observer.results) {
            warnings.push_back(result.warnings);
        }
        return warnings;
    }
};

TEST_F(PaperMediaTest, EachSheetGoesOnAPaperOfTheQueueThatHoldsItOrIsFittedWithAWarning)
{
    list.entries = {sheet("letter", 215.9, 279.4), sheet("a1", 594, 841),
                    sheet("oversize", 650, 720), sheet("symbol", 45, 59),
                    sheet("d-size", 863.6, 558.8)};
    struct Case {
        const char* queue;
        QStringList asked;
        std::vector<std::vector<std::string>> warnings;
    };
    const auto fitted = [](const char* sheet, const char* paper) {
        return std::string("sheet ") + sheet +
               ": larger than any paper of \"quillset-ppd-laser\": fitted onto " + paper;
    };
    const Case cases[] = {
        // Large papers and custom sizes: every sheet on its own size.
        {"quillset-ppd-plotter",
         {"na_letter_8.5x11in none", "iso_a1_594x841mm none", "custom_650x720mm_650x720mm none",
          "custom_45x59mm_45x59mm none", "na_d_22x34in none"},
         {{}, {}, {}, {}, {}}},
        // Small papers only: the symbol on the smallest that holds it, the rest fitted onto the
        // paper each prints largest on, and said.
        {"quillset-ppd-laser",
         {"na_letter_8.5x11in none", "na_legal_8.5x14in fit", "na_letter_8.5x11in fit",
          "custom_68.79x95.25mm_68.79x95.25mm none", "na_legal_8.5x14in fit"},
         {{},
          {fitted("a1", "na_legal_8.5x14in")},
          {fitted("oversize", "na_letter_8.5x11in")},
          {},
          {fitted("d-size", "na_legal_8.5x14in")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        const int before = fakes::cupsJobs().size();
        EXPECT_EQ(printOn(c.queue), c.warnings);
        EXPECT_EQ(askedAfter(before, 5), c.asked);
    }
}

TEST_F(PaperMediaTest, ASheetThePaperCutsOffPrintsAsAskedAndSaysHowMuchIsLost)
{
    list.entries = {sheet("d-size", 863.6, 558.8)};
    const int before = fakes::cupsJobs().size();
    // ANSI D at 1:1 on Letter: 279.4 x 215.9 mm of 863.6 x 558.8 mm lie on the paper.
    settings.papers[3] = "letter";
    settings.printers.fill("quillset-ppd-plotter");
    settings.scales.fill("1");
    fakes::RecordingObserver observer;
    RunPrintJob({list, progress, settings, messages, automation::obtainHost, &observer});
    ASSERT_EQ(observer.results.size(), 1u);
    EXPECT_EQ(observer.results[0].warnings,
              std::vector<std::string>{
                  "sheet d-size: drawn only in part: 87% of the sheet lies outside the paper"});
    EXPECT_EQ(askedAfter(before, 1), QStringList{"na_letter_8.5x11in none"});
}

// Copies: a print job asks for as many; the PDF printer writes a file a copy and a PDF set a
// page a copy.
TEST_F(PaperMediaTest, CopiesAreAJobsCopiesOrAsManyPagesOfTheHostsOwnPrinters)
{
    list.entries = {sheet("letter", 215.9, 279.4)};
    const auto runWith = [&](const std::string& printer, std::int16_t copies) {
        settings.printers.fill(printer);
        PrintRunServices run{list, progress, settings, messages, automation::obtainHost};
        run.copies = copies;
        RunPrintJob(run);
    };
    const int before = fakes::cupsJobs().size();
    runWith("quillset-ppd-laser", 3);
    const QMap<int, fakes::CupsJob> jobs = fakes::cupsJobsOnceThere(before + 1);
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(fakes::cupsJobAttributes(jobs.lastKey()).value("copies"), "3");

    runWith("PDF", 2);
    EXPECT_EQ(QDir(pdfDir()).entryList({"*.pdf"}, QDir::Files).size(), 2);
    runWith("PDF Set", 2);
    EXPECT_EQ(fakes::pdfPageSizes(QDir(pdfDir()).filePath("letter.pdf")).size(), 2);
}

}  // namespace
}  // namespace quillset
