// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

namespace orvanta {

// Whether a renderer's page is what it claims to be, a PDF of one page that a reader opens, before
// it is written or sent: false with the reason.
bool isReadablePage(const QByteArray& pdf, QString* why);

}  // namespace orvanta
