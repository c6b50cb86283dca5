// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <cstring>

namespace orvanta {

// The system's words for an errno value, in the user's language.
inline QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace orvanta
