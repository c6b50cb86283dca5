// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace orvanta {

// Runs work in a forked copy of this process and returns the bytes it produced. Third-party code
// reading an untrusted file (a PDF page's content) runs there, so that a crash or a hang in it
// costs that one piece of work, reported with the reason, never the host. The copy shares
// nothing with the host but what it inherited; it only computes and writes its result.
std::optional<QByteArray> runIsolated(const std::function<QByteArray()>& work,
                                      std::chrono::milliseconds limit, QString* why);

}  // namespace orvanta
