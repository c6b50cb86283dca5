// SPDX-License-Identifier: Apache-2.0
// What the host reads from a caller connected directly, under the fuzzer: any bytes as a D-Bus
// message, its arguments read as the host reads them and written back as a reply of the same
// signature would be. A caller may be refused, never crash the host.
#include <QString>

#include <cstddef>
#include <cstdint>

#include <dbus/dbus.h>

#include "interface/dbus_values.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DBusError error;
    dbus_error_init(&error);
    const orvanta::dbus::Message message(dbus_message_demarshal(reinterpret_cast<const char*>(data),
                                                                static_cast<int>(size), &error));
    dbus_error_free(&error);
    if (!message) {
        return 0;
    }
    const QVariantList args = orvanta::dbus::argumentsOf(message.get());
    const orvanta::dbus::Message reply(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
    orvanta::dbus::appendArguments(reply.get(), args,
                                   QString::fromUtf8(dbus_message_get_signature(message.get())));
    const orvanta::dbus::Message inferred(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
    orvanta::dbus::appendArguments(inferred.get(), args);
    return 0;
}
