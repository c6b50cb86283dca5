// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/run_interfaces.h"

// Plain in-memory stand-ins for the windows the print run talks to.

namespace quillset::fakes {

// Serves the print list from a plain vector of entries.
class VectorPrintList : public PrintListSource {
public:
    std::vector<std::string> entries;

    // count casts the vector's size to int16_t. entry uses at(), so an index past the end throws
    // std::out_of_range.
    std::int16_t count() const override { return static_cast<std::int16_t>(entries.size()); }
    std::string entry(std::int16_t index) const override
    {
        return entries.at(static_cast<std::size_t>(index));
    }
};

// Keeps each call's argument in arrival order, in one vector per kind of call.
class RecordingProgress : public ProgressSink {
public:
    std::vector<std::string> statusTexts;
    std::vector<std::string> itemTexts;
    std::vector<float> values;

    void setStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void setItemText(const std::string& text) override { itemTexts.push_back(text); }
    void setProgressValue(float value) override { values.push_back(value); }
};

// Accepts every progress call and keeps nothing.
class NullProgress : public ProgressSink {
public:
    void setStatusText(const std::string&) override {}
    void setItemText(const std::string&) override {}
    void setProgressValue(float) override {}
};

// Holds one text per size category, indexed through toIndex. Printers and papers start empty, and
// every scale starts as "0.0".
class FixedCategorySettings : public CategorySettingsSource {
public:
    std::array<std::string, kSizeCategoryCount> printers{};
    std::array<std::string, kSizeCategoryCount> scales{"0.0", "0.0", "0.0", "0.0", "0.0", "0.0"};
    std::array<std::string, kSizeCategoryCount> papers{};

    std::string printerText(SizeCategory category) const override
    {
        return printers[static_cast<std::size_t>(toIndex(category))];
    }
    std::string scaleText(SizeCategory category) const override
    {
        return scales[static_cast<std::size_t>(toIndex(category))];
    }
    std::string paperText(SizeCategory category) const override
    {
        return papers[static_cast<std::size_t>(toIndex(category))];
    }
};

// Keeps every file's result as the run reports it.
class RecordingObserver : public RunObserver {
public:
    void fileFinished(const FileResult& result) override { results.push_back(result); }

    std::vector<FileResult> results;
};

// Keeps the text of each message shown, in order.
class RecordingMessages : public MessageSink {
public:
    std::vector<std::string> shown;

    void showMessage(const std::string& text) override { shown.push_back(text); }
};

}  // namespace quillset::fakes
