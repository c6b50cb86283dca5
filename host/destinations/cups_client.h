// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The CUPS scheduler, asked with a time limit on every request: a scheduler that accepts
// connections but never answers costs a caller a few seconds and a reason, never the host.

namespace orvanta::cups {

inline constexpr int kRequestTimeoutSeconds = 5;

// The default printer's name, empty when there is none; nullopt with the reason when the
// print system cannot tell.
std::optional<QString> defaultPrinter(QString* why);

// Whether a printer (or printer/instance) of this name is known; nullopt with the reason when
// the print system cannot tell.
std::optional<bool> hasPrinter(const QString& name, QString* why);

// Sends one PDF document as a job to the printer.
bool printPdf(const QString& printer, const QString& title, const QByteArray& pdf, QString* why);

}  // namespace orvanta::cups
