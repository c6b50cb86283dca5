// SPDX-License-Identifier: Apache-2.0
#include "fake_host.h"

#include <sstream>
#include <utility>

namespace quillset::fakes {
namespace {

// Every call passes through the host's enter, so it is logged and may be refused or find the host
// gone. The sheet keeps its own copy of its spec.
class FakeSheet : public HostSheet {
public:
    FakeSheet(std::shared_ptr<FakeHost> host, FakeSheetSpec spec)
        : host_(std::move(host)), spec_(std::move(spec))
    {}

    std::string GetName() override
    {
        host_->enter("GetName");
        return spec_.name;
    }

    std::vector<std::int32_t> GetProperties() override
    {
        host_->enter("GetProperties");
        // The paper code comes first, followed by two zeros.
        return {spec_.paperCode, 0, 0};
    }

private:
    std::shared_ptr<FakeHost> host_;
    FakeSheetSpec spec_;
};

// Holds its own copy of the spec from FakeHost::files, so moving between sheets changes only this
// document, never the host's files.
class FakeDocument : public HostDocument {
public:
    FakeDocument(std::shared_ptr<FakeHost> host, std::string title, FakeDocumentSpec spec)
        : host_(std::move(host)), title_(std::move(title)), spec_(std::move(spec))
    {}

    std::int32_t GetType() override
    {
        host_->enter("GetType");
        return spec_.type;
    }

    std::string GetTitle() override
    {
        host_->enter("GetTitle");
        return title_;
    }

    std::shared_ptr<HostSheet> GetCurrentSheet() override
    {
        host_->enter("GetCurrentSheet");
        // Null when the spec asks for it or when there are no sheets.
        if (spec_.nullCurrentSheet || spec_.sheets.empty()) {
            return nullptr;
        }
        // Each call builds a new FakeSheet from the current sheet's spec, so two calls give
        // distinct objects with equal contents.
        return std::make_shared<FakeSheet>(host_, spec_.sheets[spec_.currentSheet]);
    }

    void SheetPrevious() override
    {
        host_->enter("SheetPrevious");
        // Stays on the first sheet rather than wrapping.
        if (spec_.currentSheet > 0) {
            --spec_.currentSheet;
        }
    }

    void SheetNext() override
    {
        host_->enter("SheetNext");
        // Stays on the last sheet rather than wrapping.
        if (spec_.currentSheet + 1 < spec_.sheets.size()) {
            ++spec_.currentSheet;
        }
    }

    void PrintSetup(std::int16_t selector, std::int32_t value) override
    {
        host_->enter("PrintSetup", std::to_string(selector) + "," + std::to_string(value));
    }

    void PrintOut2(std::int16_t fromSheet, std::int16_t toSheet, std::int16_t copies, bool collate,
                   const std::string& printFile, double scale, bool printToFile,
                   const std::string& options) override
    {
        std::ostringstream args;
        // The current sheet's name is logged with the arguments, so a test can see which sheet
        // each print reached; bools are written as 0 or 1.
        args << fromSheet << "," << toSheet << "," << copies << "," << collate << "," << printFile
             << "," << scale << "," << printToFile << "," << options << ","
             << spec_.sheets[spec_.currentSheet].name;
        host_->enter("PrintOut2", args.str());
        // onPrint is optional and is called after the call has been logged and checked.
        if (host_->onPrint) {
            host_->onPrint(title_, spec_.sheets[spec_.currentSheet].name);
        }
        // The sheet's warnings are added again on each print and accumulate until taken.
        const std::vector<std::string>& told = spec_.sheets[spec_.currentSheet].warnings;
        warnings_.insert(warnings_.end(), told.begin(), told.end());
    }

    // Hands over the gathered warnings and leaves the list empty, so each one is returned once.
    std::vector<std::string> TakePrintWarnings() override { return std::exchange(warnings_, {}); }

private:
    std::shared_ptr<FakeHost> host_;
    std::string title_;
    FakeDocumentSpec spec_;
    std::vector<std::string> warnings_;
};

}  // namespace

// Everything after the last slash or backslash: "C:\plans/a.drw" gives "a.drw", and a path with
// neither is its own title.
std::string titleOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Counts per member, including calls that then throw, and logs before the triggers fire. A vanish
// trigger sets gone_ for good, so that call and every later call throw HostGone. A refuse trigger
// throws only on its exact occurrence: with {"GetName", 2}, the first and third calls return
// normally. HostGone is checked first, so it takes precedence over a refusal.
void FakeHost::enter(const std::string& member, const std::string& args)
{
    const int count = ++counts_[member];
    if (logCalls) {
        calls.push_back(args.empty() ? member : member + "(" + args + ")");
    }
    for (const Trigger& trigger : vanish) {
        if (trigger.member == member && trigger.occurrence == count) {
            gone_ = true;
        }
    }
    if (gone_) {
        throw HostGone("the host has gone away");
    }
    for (const Trigger& trigger : refuse) {
        if (trigger.member == member && trigger.occurrence == count) {
            throw HostRefused(member + " refused");
        }
    }
}

std::int32_t FakeHost::DateCode()
{
    enter("DateCode");
    return dateCode;
}

std::shared_ptr<HostDocument> FakeHost::OpenDocSilent(const std::string& path, std::int32_t mode,
                                                      std::int32_t& loadErrors)
{
    enter("OpenDocSilent", path + "," + std::to_string(mode));
    // loadErrors is passed by address so open can leave it untouched.
    return open(path, &loadErrors);
}

std::shared_ptr<HostDocument> FakeHost::OpenDoc(const std::string& path, std::int32_t mode)
{
    enter("OpenDoc", path + "," + std::to_string(mode));
    return open(path, nullptr);
}

std::shared_ptr<HostDocument> FakeHost::open(const std::string& path, std::int32_t* loadErrors)
{
    // An unknown path returns null without counting an open document.
    const auto found = files.find(path);
    if (found == files.end()) {
        return nullptr;
    }
    // Like the real host, a load without errors leaves the caller's variable as it was.
    if (loadErrors != nullptr && found->second.loadErrors != 0) {
        *loadErrors = found->second.loadErrors;
    }
    // Opens minus QuitDoc calls. A QuitDoc that enter refuses throws before the decrement, so the
    // count stays up.
    ++openDocuments_;
    // shared_from_this requires the FakeHost to be owned by a std::shared_ptr.
    return std::make_shared<FakeDocument>(shared_from_this(), titleOf(path), found->second);
}

void FakeHost::ActivePrinter(const std::string& printerName)
{
    // Only records the printer name; no state changes.
    enter("ActivePrinter", printerName);
}

void FakeHost::QuitDoc(const std::string& title)
{
    enter("QuitDoc", title);
    --openDocuments_;
}

}  // namespace quillset::fakes
