// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/host.h"

// An in-memory host application for tests and benchmarks: documents are sequences of named
// sheets with paper codes. It records every call it receives and can be told to refuse a call or
// to vanish.

namespace quillset::fakes {

struct FakeSheetSpec {
    std::string name;
    std::int32_t paperCode = 1;
    std::vector<std::string> warnings = {};  // what its page leaves out each time it prints
};

struct FakeDocumentSpec {
    std::vector<FakeSheetSpec> sheets;
    std::int32_t type = 3;
    std::size_t currentSheet = 0;
    std::int32_t loadErrors = 0;
    bool nullCurrentSheet = false;
};

class FakeHost : public HostApplication, public std::enable_shared_from_this<FakeHost> {
public:
    // Files the host can load, by path. A path not listed loads as null.
    std::map<std::string, FakeDocumentSpec> files;
    std::int32_t dateCode = 2004100;
    bool logCalls = true;
    std::vector<std::string> calls;

    // The nth call (1-based) of member is refused; every call after vanishOn is made is a
    // vanished host.
    struct Trigger {
        std::string member;
        int occurrence = 1;
    };
    std::vector<Trigger> refuse;
    std::vector<Trigger> vanish;
    // Told of every page printed: its document's title and its sheet's name.
    std::function<void(const std::string& title, const std::string& sheet)> onPrint;

    std::int32_t DateCode() override;
    std::shared_ptr<HostDocument> OpenDocSilent(const std::string& path, std::int32_t mode,
                                                std::int32_t& loadErrors) override;
    std::shared_ptr<HostDocument> OpenDoc(const std::string& path, std::int32_t mode) override;
    void ActivePrinter(const std::string& printerName) override;
    void QuitDoc(const std::string& title) override;

    // Called on entry of every member; logs the call and fires triggers.
    void enter(const std::string& member, const std::string& args = {});
    int openDocuments() const { return openDocuments_; }

private:
    std::shared_ptr<HostDocument> open(const std::string& path, std::int32_t* loadErrors);

    std::map<std::string, int> counts_;
    bool gone_ = false;
    int openDocuments_ = 0;
};

std::string titleOf(const std::string& path);

}  // namespace quillset::fakes
