// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

// Calls to a real orvanta-host made by hand, as any caller on the bus may make them.

namespace quillset::fakes {

QDBusMessage hostCall(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& arguments = {});
QDBusMessage applicationCall(const QString& member, const QVariantList& arguments = {});
// PrintOut2 of the document's current sheet, as the print run calls it.
QDBusMessage printOutCall(const QString& document);
// Opens the file over the connection: the document's path, or "/" when it did not load.
QString openDocument(QDBusConnection& bus, const QString& path);
// Opens the file over the connection and prints its current sheet to PDF: the error, or empty.
QString openAndPrint(QDBusConnection& bus, const QString& path);

}  // namespace quillset::fakes
