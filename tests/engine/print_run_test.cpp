// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/print_run.h"
#include "support/fake_host.h"
#include "support/recording_run_services.h"

namespace quillset {
namespace {

using fakes::FakeDocumentSpec;
using fakes::FakeHost;
using Strings = std::vector<std::string>;

// Each sheet is given as a name and a paper code. The 3 after the sheets is the document type: a
// default spec prints, while types 2 and 5 are not drawings. The 1 gives the sheet that is current
// when the drawing opens.
const FakeDocumentSpec kThreeSheetsOpenOnSecond{{{"S1", 1}, {"S2", 4}, {"S3", 7}}, 3, 1};
const FakeDocumentSpec kOneSheet{{{"Only", 2}}};

class PrintRunTest : public ::testing::Test {
protected:
    // Shared with the host getter, so the run talks to the same fake whose calls the test reads
    // afterwards. Tests replace it to start from an empty call record.
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    bool hostAvailable = true;
    // Counts how many times the run asked for the host. The empty-list test expects zero.
    int obtained = 0;
    fakes::VectorPrintList list;
    fakes::RecordingProgress progress;
    fakes::FixedCategorySettings settings;
    fakes::RecordingMessages messages;

    void run()
    {
        // Any test that needs an observer, a stop check or its own getter calls RunPrintJob itself
        // instead.
        RunPrintJob(
            {list, progress, settings, messages, [this]() -> std::shared_ptr<HostApplication> {
                 ++obtained;
                 if (!hostAvailable) {
                     return nullptr;
                 }
                 return host;
             }});
    }

    // A fresh host and run over a broken drawing, then a fine one, the host refusing as told.
    void runBrokenThenFine(const FakeDocumentSpec& broken,
                           const std::vector<FakeHost::Trigger>& refuse)
    {
        // A new host is needed here so that calls and refusals from an earlier case don't carry
        // over into this one.
        host = std::make_shared<FakeHost>();
        host->files["/d/broken.drw"] = broken;
        host->files["/d/fine.drw"] = kOneSheet;
        host->refuse = refuse;
        // One printer for each of the six size categories, so that no sheet depends on a default
        // printer.
        settings.printers = {"P", "P", "P", "P", "P", "P"};
        list.entries = {"/d/broken.drw", "/d/fine.drw"};
        // Progress and messages are cleared so that each case's expectations see only this run.
        progress = {};
        messages = {};
        run();
    }

    // The test rfind(member, 0) == 0 checks for a prefix. So "OpenDoc" also matches
    // "OpenDocSilent(...)", and "PrintSetup" matches every PrintSetup call whatever its arguments.
    Strings callsNamed(const std::string& member) const
    {
        Strings out;
        std::copy_if(host->calls.begin(), host->calls.end(), std::back_inserter(out),
                     [&](const std::string& c) { return c.rfind(member, 0) == 0; });
        return out;
    }
};

TEST_F(PrintRunTest, EmptyListShowsItsMessageAndTouchesNothing)
{
    run();
    // The message appears before the host is asked for, so with nothing to print the host getter
    // is never called.
    EXPECT_EQ(messages.shown, Strings{"'Files to be Printed' list is empty"});
    EXPECT_EQ(obtained, 0);
    EXPECT_TRUE(progress.values.empty());
    EXPECT_TRUE(progress.statusTexts.empty());
}

TEST_F(PrintRunTest, NoHostShowsNotRunning)
{
    hostAvailable = false;
    list.entries = {"/d/a.drw", "/d/b.drw"};
    run();
    EXPECT_EQ(messages.shown, Strings{"Error! Orvanta not running!"});
    // The attaching status is shown before the getter fails. No progress step is taken, because no
    // file got a turn.
    EXPECT_EQ(progress.statusTexts, Strings{"Starting/Attaching To Orvanta...."});
    EXPECT_TRUE(progress.values.empty());
}

TEST_F(PrintRunTest, RewindsAndPrintsEverySheetInOrder)
{
    host->files["/d/a.drw"] = kThreeSheetsOpenOnSecond;
    settings.printers = {"PA", "PB", "PC", "PD", "PE", "POther"};
    settings.scales = {"1.0", "0.0", "0.0", "2.5", "0.0", "0.0"};
    list.entries = {"/d/a.drw"};
    run();

    // The drawing opens on S2, so the run steps back to the start before printing and then walks
    // forward over all three sheets.
    EXPECT_EQ(callsNamed("SheetPrevious").size(), 2u);
    EXPECT_EQ(callsNamed("SheetNext").size(), 3u);
    // The first two numbers are the sheet's ordinal and the sixth is its category's scale. S1
    // (paper 1, category 0) takes "1.0", written as 1. S2 (paper 4, category 3) takes 2.5. S3
    // (paper 7, the last category) takes "0.0", written as 0.
    EXPECT_EQ(callsNamed("PrintOut2"),
              (Strings{"PrintOut2(1,1,1,0,,1,0,,S1)", "PrintOut2(2,2,1,0,,2.5,0,,S2)",
                       "PrintOut2(3,3,1,0,,0,0,,S3)"}));
    // Printer first, then paper and orientation, for each sheet; the last sheet is "other".
    EXPECT_EQ(callsNamed("ActivePrinter"),
              (Strings{"ActivePrinter(PA)", "ActivePrinter(PD)", "ActivePrinter(POther)"}));
    // There are only four calls for three sheets: S3's category sets the printer but no paper or
    // orientation.
    EXPECT_EQ(callsNamed("PrintSetup"), (Strings{"PrintSetup(0,1)", "PrintSetup(1,1)",
                                                 "PrintSetup(0,17)", "PrintSetup(1,2)"}));
    EXPECT_EQ(callsNamed("QuitDoc"), Strings{"QuitDoc(a.drw)"});
    // The final empty text clears the status once the run is over.
    EXPECT_EQ(progress.statusTexts,
              (Strings{"Starting/Attaching To Orvanta....", "Loading File....", "File Loaded....",
                       "Printing S1....", "Printing S2....", "Printing S3....", ""}));
    EXPECT_EQ(progress.itemTexts, (Strings{"/d/a.drw", ""}));
    // Two steps for this one file: the first after it loaded and the second once every sheet had
    // printed.
    EXPECT_EQ(progress.values, (std::vector<float>{1, 2}));
    EXPECT_TRUE(messages.shown.empty());
    // Every document the run opened has been closed again.
    EXPECT_EQ(host->openDocuments(), 0);
}

TEST_F(PrintRunTest, OneSheetDrawingPrintsOnceWithOrdinalOne)
{
    host->files["/d/one.drw"] = kOneSheet;
    list.entries = {"/d/one.drw"};
    run();
    EXPECT_EQ(callsNamed("PrintOut2"), Strings{"PrintOut2(1,1,1,0,,0,0,,Only)"});
}

TEST_F(PrintRunTest, DateCodeChoosesTheOpenCall)
{
    const struct {
        std::int32_t dateCode;
        const char* open;
    } cases[] = {{1998164, "OpenDoc("}, {1998165, "OpenDoc("}, {1998166, "OpenDocSilent("}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dateCode);
        host = std::make_shared<FakeHost>();
        host->dateCode = c.dateCode;
        host->files["/d/one.drw"] = kOneSheet;
        list.entries = {"/d/one.drw"};
        run();
        // Because callsNamed matches by prefix, "OpenDoc" catches either call, and the exact text
        // tells which one was made.
        EXPECT_EQ(callsNamed("OpenDoc"), Strings{std::string(c.open) + "/d/one.drw,3)"});
    }
}

TEST_F(PrintRunTest, FailedFileInTheMiddleIsNamedAndTheRunGoesOn)
{
    host->files["/d/a.drw"] = kOneSheet;
    host->files["/d/c.drw"] = kOneSheet;
    list.entries = {"/d/a.drw", "/d/missing.drw", "/d/c.drw"};
    run();
    // Five steps: two for a.drw, one for the missing file and two for c.drw.
    EXPECT_EQ(progress.values, (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_NE(std::find(progress.statusTexts.begin(), progress.statusTexts.end(),
                        "Error Loading File...."),
              progress.statusTexts.end());
    // The missing file was never opened, so only the two loaded drawings are closed.
    EXPECT_EQ(callsNamed("QuitDoc"), (Strings{"QuitDoc(a.drw)", "QuitDoc(c.drw)"}));
    EXPECT_EQ(messages.shown,
              Strings{"These files were not printed:\n/d/missing.drw: could not be loaded"});
}

TEST_F(PrintRunTest, SamePathTwiceIsLoadedPrintedAndClosedTwice)
{
    host->files["/d/a.drw"] = kOneSheet;
    list.entries = {"/d/a.drw", "/d/a.drw"};
    run();
    // Entries are not merged, so a repeated path gets a full second turn.
    EXPECT_EQ(callsNamed("OpenDocSilent").size(), 2u);
    EXPECT_EQ(callsNamed("PrintOut2").size(), 2u);
    EXPECT_EQ(callsNamed("QuitDoc"), (Strings{"QuitDoc(a.drw)", "QuitDoc(a.drw)"}));
}

// The variable handed to the silent open is set to 0 once per run, so an error reported for
// one file stays for the files after it unless the host writes it again.
TEST_F(PrintRunTest, LoadErrorsAreCarriedBetweenFiles)
{
    FakeDocumentSpec withErrors = kOneSheet;
    withErrors.loadErrors = 1;
    host->files["/d/bad.drw"] = withErrors;
    host->files["/d/good.drw"] = kOneSheet;
    list.entries = {"/d/bad.drw", "/d/good.drw"};
    run();
    // A file that loaded with errors prints no sheet and takes one progress step, yet it is still
    // closed.
    EXPECT_TRUE(callsNamed("PrintOut2").empty());
    EXPECT_EQ(callsNamed("QuitDoc"), (Strings{"QuitDoc(bad.drw)", "QuitDoc(good.drw)"}));
    EXPECT_EQ(progress.values, (std::vector<float>{1, 2}));
    EXPECT_EQ(messages.shown, Strings{"These files were not printed:\n"
                                      "/d/bad.drw: loaded with errors\n"
                                      "/d/good.drw: loaded with errors"});
}

TEST_F(PrintRunTest, WhatPrintedSheetsLeftOutIsToldWithTheirFilesInTheSummary)
{
    // The third item of each sheet is the warning the fake reports when that sheet is printed.
    FakeDocumentSpec warned{
        {{"Model", 4, {"2 MULTILEADER left out"}},
         {"Layout1", 2, {"printed blank: its viewports show no part of the drawing"}}}};
    FakeDocumentSpec failedToo{{{"Plan", 2, {"1 WIPEOUT left out"}}, {"Notes", 2}}};
    host->files["/d/site.dxf"] = warned;
    host->files["/d/a.drw"] = kOneSheet;
    host->files["/d/plan.dxf"] = failedToo;
    // Refusals count calls across the whole run, not per file. Model is call 1, Layout1 is 2, the
    // one sheet of a.drw is 3, Plan is 4 and Notes is 5.
    host->refuse.push_back({"PrintOut2", 5});  // Notes, the plan's second sheet
    list.entries = {"/d/site.dxf", "/d/a.drw", "/d/plan.dxf"};
    fakes::RecordingObserver observer;
    RunPrintJob({list, progress, settings, messages, [this] { return host; }, &observer});
    ASSERT_EQ(observer.results.size(), 3u);
    // Each warning is prefixed with "sheet" and its sheet's name.
    EXPECT_EQ(observer.results[0].warnings,
              (Strings{"sheet Model: 2 MULTILEADER left out",
                       "sheet Layout1: printed blank: its viewports show no part of the drawing"}));
    EXPECT_TRUE(observer.results[1].warnings.empty());
    // The not-printed section comes first, then a blank line, then the warnings section, with a
    // file's warnings joined by "; ". plan.dxf appears in both sections, because its first sheet
    // warned and its second failed.
    EXPECT_EQ(messages.shown,
              Strings{"These files were not printed:\n"
                      "/d/plan.dxf: printing failed: sheet Notes: PrintOut2 refused\n\n"
                      "These files printed with warnings:\n"
                      "/d/site.dxf: sheet Model: 2 MULTILEADER left out; sheet Layout1: printed "
                      "blank: its viewports show no part of the drawing\n"
                      "/d/plan.dxf: sheet Plan: 1 WIPEOUT left out"});
}

TEST_F(PrintRunTest, DocumentThatIsNotADrawingIsClosedWithoutPrintingOrMessage)
{
    FakeDocumentSpec notADrawing = kOneSheet;
    // Type 2 is not the drawing type, so the file is opened, checked and closed without printing.
    notADrawing.type = 2;
    host->files["/d/part.drw"] = notADrawing;
    list.entries = {"/d/part.drw"};
    run();
    EXPECT_TRUE(callsNamed("PrintOut2").empty());
    EXPECT_EQ(callsNamed("QuitDoc"), Strings{"QuitDoc(part.drw)"});
    // There is no "File Loaded...." status and no message, so a file that is not a drawing is
    // skipped quietly.
    EXPECT_EQ(progress.statusTexts,
              (Strings{"Starting/Attaching To Orvanta....", "Loading File....", ""}));
    EXPECT_TRUE(messages.shown.empty());
}

// A refused call or a drawing without a current sheet ends that file's turn; the document is
// still closed, the file gets no second progress step and the run goes on.
TEST_F(PrintRunTest, ASheetThatFailsToPrintIsSaidAndTheDrawingsOtherSheetsPrint)
{
    const struct {
        const char* name;
        FakeHost::Trigger refuse;
        Strings asked;  // the drawing's sheets asked to print, by ordinal and name
        const char* reason;
    } cases[] = {
        {"printer refused",
         {"ActivePrinter", 2},
         {"PrintOut2(1,1,1,0,,0,0,,S1)", "PrintOut2(3,3,1,0,,0,0,,S3)"},
         "printing failed: sheet S2: ActivePrinter refused"},
        {"print refused",
         {"PrintOut2", 2},
         {"PrintOut2(1,1,1,0,,0,0,,S1)", "PrintOut2(2,2,1,0,,0,0,,S2)",
          "PrintOut2(3,3,1,0,,0,0,,S3)"},
         "printing failed: sheet S2: PrintOut2 refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger refuses the second call of that member. For ActivePrinter that is S2's
        // printer, so S2 is never asked to print. For PrintOut2, S2 is asked and refused.
        runBrokenThenFine(kThreeSheetsOpenOnSecond, {c.refuse});

        Strings asked = c.asked;
        // The fine drawing's only sheet still prints afterwards, so one failing drawing doesn't
        // stop the run.
        asked.push_back("PrintOut2(1,1,1,0,,0,0,,Only)");
        EXPECT_EQ(callsNamed("PrintOut2"), asked);
        // The drawing did not print whole: its second progress step is not taken.
        EXPECT_EQ(progress.values, (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(callsNamed("QuitDoc"), (Strings{"QuitDoc(broken.drw)", "QuitDoc(fine.drw)"}));
        EXPECT_EQ(
            messages.shown,
            Strings{std::string("These files were not printed:\n/d/broken.drw: ") + c.reason});
    }
}

TEST_F(PrintRunTest, AReasonManySheetsShareIsSaidOnceWithTheirCount)
{
    host->files["/d/full.drw"] =
        FakeDocumentSpec{{{"A", 2}, {"B", 2}, {"C", 2}, {"D", 2}, {"E", 2}, {"F", 2}, {"G", 2}}};
    // Every sheet but the fourth is refused, as a disk that is full refuses them.
    for (const int refused : {1, 2, 3, 5, 6, 7}) {
        // These are PrintOut2 calls 1, 2, 3, 5, 6 and 7. On this one drawing they are sheets A, B,
        // C, E, F and G.
        host->refuse.push_back({"PrintOut2", refused});
    }
    list.entries = {"/d/full.drw"};
    RunPrintJob({list, progress, settings, messages, [this] { return host; }});
    // The six sheets share one reason, so it is said once. The first four names are listed (A, B,
    // C, E) and the other two are counted as "2 more".
    EXPECT_EQ(messages.shown,
              Strings{"These files were not printed:\n/d/full.drw: printing failed: 6 sheets (A, "
                      "B, C, E and 2 more): PrintOut2 refused"});
}

TEST_F(PrintRunTest, FileThatFailsToBeLookedAtEndsItsTurnOnly)
{
    const struct {
        const char* name;
        FakeHost::Trigger refuse;
        bool nullCurrentSheet;
        const char* reason;
    } cases[] = {
        {"type refused", {"GetType", 1}, false, "printing failed: GetType refused"},
        {"no current sheet", {}, true, "printing failed: the drawing has no current sheet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDocumentSpec broken = kThreeSheetsOpenOnSecond;
        broken.nullCurrentSheet = c.nullCurrentSheet;
        // A trigger with an empty member stands for no refusal, so the case for a missing current
        // sheet runs with nothing refused.
        runBrokenThenFine(broken, c.refuse.member.empty()
                                      ? std::vector<FakeHost::Trigger>{}
                                      : std::vector<FakeHost::Trigger>{c.refuse});

        EXPECT_NE(std::find(progress.statusTexts.begin(), progress.statusTexts.end(),
                            "Error Printing File...."),
                  progress.statusTexts.end());
        // Three steps: one for the broken drawing, which was looked at but never printed, and two
        // for the fine drawing.
        EXPECT_EQ(progress.values, (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(callsNamed("QuitDoc"), (Strings{"QuitDoc(broken.drw)", "QuitDoc(fine.drw)"}));
        EXPECT_EQ(callsNamed("PrintOut2"), Strings{"PrintOut2(1,1,1,0,,0,0,,Only)"});
        EXPECT_EQ(
            messages.shown,
            Strings{std::string("These files were not printed:\n/d/broken.drw: ") + c.reason});
    }
}

TEST_F(PrintRunTest, RefusedCloseDoesNotStopTheOtherCloses)
{
    host->files["/d/a.drw"] = kOneSheet;
    host->files["/d/b.drw"] = kOneSheet;
    // The first QuitDoc, for a.drw, is refused. b.drw is still closed, and a refused close is not
    // reported in any message.
    host->refuse = {{"QuitDoc", 1}};
    list.entries = {"/d/a.drw", "/d/b.drw"};
    run();
    EXPECT_EQ(callsNamed("QuitDoc"), (Strings{"QuitDoc(a.drw)", "QuitDoc(b.drw)"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrintRunTest, HostThatVanishesEndsTheRunAtOnce)
{
    // The host disappears at loading, printing, naming and closing in turn. Each of these ends the
    // whole run with the not-running message.
    const char* vanishOn[] = {"OpenDocSilent", "PrintOut2", "GetName", "QuitDoc"};
    for (const char* member : vanishOn) {
        SCOPED_TRACE(member);
        host = std::make_shared<FakeHost>();
        host->files["/d/a.drw"] = kOneSheet;
        host->files["/d/b.drw"] = kOneSheet;
        // The first call of the named member finds the host gone.
        host->vanish = {{member, 1}};
        list.entries = {"/d/a.drw", "/d/b.drw"};
        messages = {};
        run();
        EXPECT_EQ(messages.shown, Strings{"Error! Orvanta not running!"});
        // Every call after the one that found the host gone is never made.
        EXPECT_EQ(host->calls.back().rfind(member, 0), 0u);
    }
}

}  // namespace
}  // namespace quillset

namespace quillset {
namespace {

// Records every result in the order fileFinished is called, so tests can check both the outcomes
// and their order.
class RecordingObserver : public RunObserver {
public:
    std::vector<FileResult> results;
    void fileFinished(const FileResult& result) override { results.push_back(result); }
};

// Reduces each result to its path and outcome so a whole run can be compared in a single
// expectation.
std::vector<std::pair<std::string, FileOutcome>> outcomes(const RecordingObserver& observer)
{
    std::vector<std::pair<std::string, FileOutcome>> out;
    for (const FileResult& r : observer.results) {
        out.emplace_back(r.path, r.outcome);
    }
    return out;
}

TEST_F(PrintRunTest, TheObserverHearsEveryFilesOutcomeInOrder)
{
    host->files["/d/three.drw"] = kThreeSheetsOpenOnSecond;
    // This spec's fields after the type make the file come out as LoadedWithErrors. part.drw's
    // type 5 makes it NotADrawing.
    host->files["/d/errors.drw"] = {{{"E", 1}}, 3, 0, 1};
    host->files["/d/part.drw"] = {{{"P", 1}}, 5};
    list.entries = {"/d/three.drw", "/d/missing.drw", "/d/part.drw", "/d/errors.drw"};
    RecordingObserver observer;
    // The run ends as Finished even though three of the four files did not print.
    EXPECT_EQ(RunPrintJob({list, progress, settings, messages, [this] { return host; }, &observer}),
              RunEnd::Finished);

    using O = FileOutcome;
    EXPECT_EQ(outcomes(observer), (std::vector<std::pair<std::string, FileOutcome>>{
                                      {"/d/three.drw", O::Printed},
                                      {"/d/missing.drw", O::LoadFailed},
                                      {"/d/part.drw", O::NotADrawing},
                                      {"/d/errors.drw", O::LoadedWithErrors}}));
    // The three-sheet drawing counts each sheet it printed. The non-drawing counts none.
    EXPECT_EQ(observer.results[0].sheetsPrinted, 3);
    EXPECT_EQ(observer.results[2].sheetsPrinted, 0);
}

TEST_F(PrintRunTest, AStopBetweenFilesFinishesTheFileClosesEverythingAndMarksTheRest)
{
    host->files["/d/a.drw"] = kOneSheet;
    host->files["/d/b.drw"] = kOneSheet;
    list.entries = {"/d/a.drw", "/d/b.drw", "/d/a.drw"};
    RecordingObserver observer;
    int asked = 0;
    // Asked before each file: the stop comes while the first file is printed.
    const auto stop = [&] { return ++asked > 1; };
    // A stop still ends the run as Finished. Files after the stop are reported as Interrupted and
    // are never opened, so a.drw is closed only once.
    EXPECT_EQ(
        RunPrintJob({list, progress, settings, messages, [this] { return host; }, &observer, stop}),
        RunEnd::Finished);

    using O = FileOutcome;
    EXPECT_EQ(
        outcomes(observer),
        (std::vector<std::pair<std::string, FileOutcome>>{
            {"/d/a.drw", O::Printed}, {"/d/b.drw", O::Interrupted}, {"/d/a.drw", O::Interrupted}}));
    EXPECT_EQ(callsNamed("QuitDoc"), Strings{"QuitDoc(a.drw)"});
    EXPECT_EQ(host->openDocuments(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrintRunTest, AMissingHostEndsTheRunWithEveryFileNotReached)
{
    hostAvailable = false;
    list.entries = {"/d/a.drw", "/d/b.drw"};
    RecordingObserver observer;
    // Without a host the run ends as HostNotRunning, and the observer still hears one result for
    // each listed file.
    EXPECT_EQ(RunPrintJob({list, progress, settings, messages, [] { return nullptr; }, &observer}),
              RunEnd::HostNotRunning);
    EXPECT_EQ(observer.results.size(), 2u);
    EXPECT_EQ(observer.results[1].outcome, FileOutcome::Interrupted);
}

}  // namespace
}  // namespace quillset
