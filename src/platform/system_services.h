// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// Looking for a file and starting a program, as the System Info launcher needs them.

namespace quillset::platform {

class FileSearch {
public:
    virtual ~FileSearch() = default;
    // True for an ordinary file: it exists, is not a directory and is not hidden.
    virtual bool isOrdinaryFile(const std::string& path) const = 0;
};

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // Starts the program at path without waiting for it and without a shell; false when it
    // could not be started.
    virtual bool start(const std::string& path) = 0;
};

class QtFileSearch : public FileSearch {
public:
    bool isOrdinaryFile(const std::string& path) const override;
};

class QtProcessStarter : public ProcessStarter {
public:
    bool start(const std::string& path) override;
};

}  // namespace quillset::platform
