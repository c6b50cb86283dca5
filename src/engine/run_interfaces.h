#pragma once

#include <cstdint>
#include <string>

#include "size_category.h"

// What the print run needs from the windows, each behind a narrow interface so the run can be
// driven by tests and by the real windows alike.

namespace quillset {

// The ordered file paths the user collected.
class PrintListSource {
public:
    virtual ~PrintListSource() = default;
    virtual std::int16_t count() const = 0;
    virtual std::string entry(std::int16_t index) const = 0;
};

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setItemText(const std::string& text) = 0;
    virtual void setProgressValue(float value) = 0;
};

// The live printer and scale texts of each size category, read at the moment of the call.
class CategorySettingsSource {
public:
    virtual ~CategorySettingsSource() = default;
    virtual std::string printerText(SizeCategory category) const = 0;
    virtual std::string scaleText(SizeCategory category) const = 0;
};

// A message box with an OK button titled with the application title.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const std::string& text) = 0;
};

}  // namespace quillset
