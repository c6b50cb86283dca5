// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

struct DBusMessage;

// Values between the D-Bus library's messages and Qt's variants, for the direct connections
// that Quillset and the host speak through the library itself. They are the values Qt's bus
// module gives and takes, so that either side may be Qt's.
namespace orvanta::dbus {

// Holds one reference to a message of the library's.
struct MessageRelease {
    void operator()(DBusMessage* message) const;
};
using Message = std::unique_ptr<DBusMessage, MessageRelease>;

// A signature split into its complete types: "oi" is two, "av" and "a(ii)" one each.
QStringList completeTypes(const QString& signature);

// The message's arguments, as Qt's bus module gives them, except that a variant is given as the
// value it holds and an array of anything but strings as a list.
QVariantList argumentsOf(DBusMessage* message);

// Appends the values as the signature types them ("oi", "av", "as"); without a signature, each
// value as its kind says (a string, a 32- or 16-bit number, a truth, a real number, an object
// path, a list of strings). False where a value does not fit, or there are not as many.
bool appendArguments(DBusMessage* message, const QVariantList& values,
                     const QString& signature = {});

}  // namespace orvanta::dbus
