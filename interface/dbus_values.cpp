// SPDX-License-Identifier: Apache-2.0
#include "dbus_values.h"

#include <QDBusObjectPath>
#include <QMetaType>

#include <dbus/dbus.h>

namespace orvanta::dbus {
namespace {

// Reads the argument under the iterator without advancing it. A variant is unwrapped, so callers
// see the inner value rather than the variant. A type not handled here, such as a byte, a 64-bit
// integer, a struct or a dict entry, gives an invalid QVariant.
QVariant valueAt(DBusMessageIter* at)
{
    const int type = dbus_message_iter_get_arg_type(at);
    switch (type) {
        case DBUS_TYPE_STRING:
        case DBUS_TYPE_OBJECT_PATH: {
            // The pointer libdbus gives points into the message, so the text is copied into a
            // QString before the iterator moves on.
            const char* text = nullptr;
            dbus_message_iter_get_basic(at, &text);
            const QString value = QString::fromUtf8(text);
            return type == DBUS_TYPE_STRING ? QVariant(value)
                                            : QVariant::fromValue(QDBusObjectPath(value));
        }
        case DBUS_TYPE_INT32: {
            dbus_int32_t number = 0;
            dbus_message_iter_get_basic(at, &number);
            return int(number);
        }
        case DBUS_TYPE_INT16: {
            dbus_int16_t number = 0;
            dbus_message_iter_get_basic(at, &number);
            // Kept as short rather than int so that typeOf sends it back as "n".
            return QVariant::fromValue<short>(number);
        }
        case DBUS_TYPE_UINT32: {
            dbus_uint32_t number = 0;
            dbus_message_iter_get_basic(at, &number);
            return uint(number);
        }
        case DBUS_TYPE_BOOLEAN: {
            dbus_bool_t flag = FALSE;
            dbus_message_iter_get_basic(at, &flag);
            return bool(flag);
        }
        case DBUS_TYPE_DOUBLE: {
            double number = 0;
            dbus_message_iter_get_basic(at, &number);
            return number;
        }
        case DBUS_TYPE_VARIANT: {
            DBusMessageIter inside;
            dbus_message_iter_recurse(at, &inside);
            return valueAt(&inside);
        }
        case DBUS_TYPE_ARRAY: {
            // An array of strings becomes a QStringList. Any other array becomes a QVariantList of
            // its elements, read one by one, so an array of dict entries is a list of invalid
            // values.
            const bool strings = dbus_message_iter_get_element_type(at) == DBUS_TYPE_STRING;
            DBusMessageIter element;
            dbus_message_iter_recurse(at, &element);
            QVariantList values;
            QStringList texts;
            for (; dbus_message_iter_get_arg_type(&element) != DBUS_TYPE_INVALID;
                 dbus_message_iter_next(&element)) {
                const QVariant value = valueAt(&element);
                if (strings) {
                    texts << value.toString();
                } else {
                    values << value;
                }
            }
            return strings ? QVariant(texts) : QVariant(values);
        }
        default:
            return {};
    }
}

// The type a value of its own kind is sent as; empty for kinds no member takes or gives.
QByteArray typeOf(const QVariant& value)
{
    // The reverse of valueAt: a QVariantList goes as "av" with each item in a variant of its own
    // kind, and an object path is recognised by its meta type.
    switch (value.metaType().id()) {
        case QMetaType::QString:
            return "s";
        case QMetaType::Int:
            return "i";
        case QMetaType::Short:
            return "n";
        case QMetaType::UInt:
            return "u";
        case QMetaType::Bool:
            return "b";
        case QMetaType::Double:
            return "d";
        case QMetaType::QStringList:
            return "as";
        case QMetaType::QVariantList:
            return "av";
        default:
            return value.metaType() == QMetaType::fromType<QDBusObjectPath>() ? "o" : "";
    }
}

bool appendBasic(DBusMessageIter* into, int type, const void* value)
{
    return dbus_message_iter_append_basic(into, type, value);
}

bool append(DBusMessageIter* into, const QVariant& value, const QByteArray& type)
{
    // Dispatches on the first character of one complete type; the rest of the type matters only
    // for arrays. An empty type, or any type not listed here such as a struct, fails.
    switch (type.isEmpty() ? '\0' : type[0]) {
        case 's':
        case 'o': {
            // A QDBusObjectPath sends its path; any other value sends its string form, for either
            // type code.
            const QString text = value.metaType() == QMetaType::fromType<QDBusObjectPath>()
                                     ? value.value<QDBusObjectPath>().path()
                                     : value.toString();
            const QByteArray utf8 = text.toUtf8();
            const char* data = utf8.constData();
            // An object path is checked before libdbus sees it, so an invalid one fails the
            // append.
            if (type[0] == 'o' && !dbus_validate_path(data, nullptr)) {
                return false;
            }
            // libdbus takes a string by the address of its pointer. utf8 lives until the call
            // returns, and by then the message holds its own copy.
            return appendBasic(into, type[0] == 's' ? DBUS_TYPE_STRING : DBUS_TYPE_OBJECT_PATH,
                               &data);
        }
        case 'i': {
            const dbus_int32_t number = value.toInt();
            return appendBasic(into, DBUS_TYPE_INT32, &number);
        }
        case 'n': {
            const dbus_int16_t number = static_cast<dbus_int16_t>(value.toInt());
            return appendBasic(into, DBUS_TYPE_INT16, &number);
        }
        case 'u': {
            const dbus_uint32_t number = value.toUInt();
            return appendBasic(into, DBUS_TYPE_UINT32, &number);
        }
        case 'b': {
            const dbus_bool_t flag = value.toBool() ? TRUE : FALSE;
            return appendBasic(into, DBUS_TYPE_BOOLEAN, &flag);
        }
        case 'd': {
            const double number = value.toDouble();
            return appendBasic(into, DBUS_TYPE_DOUBLE, &number);
        }
        case 'v': {
            // The variant's content type comes from the value itself, not from the signature: a
            // QString goes in as "s" and a QStringList as "as".
            const QByteArray inner = typeOf(value);
            DBusMessageIter variant;
            if (inner.isEmpty() || !dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT,
                                                                     inner.constData(), &variant)) {
                return false;
            }
            const bool appended = append(&variant, value, inner);
            // The container is closed even when its content failed, so the parent iterator is not
            // left open; either failure makes the result false.
            return dbus_message_iter_close_container(into, &variant) && appended;
        }
        case 'a': {
            // Everything after the 'a' is the element type: "as" gives "s", and "aai" gives "ai",
            // which the recursion handles.
            const QByteArray element = type.mid(1);
            DBusMessageIter array;
            if (!dbus_message_iter_open_container(into, DBUS_TYPE_ARRAY, element.constData(),
                                                  &array)) {
                return false;
            }
            bool appended = true;
            for (const QVariant& item : value.toList()) {
                // After the first failure, the && stops further items from being appended, and the
                // array is still closed below.
                appended = appended && append(&array, item, element);
            }
            return dbus_message_iter_close_container(into, &array) && appended;
        }
        default:
            return false;
    }
}

}  // namespace

void MessageRelease::operator()(DBusMessage* message) const
{
    // A deleter for an owning pointer: it drops one reference, and libdbus frees the message when
    // the last reference goes.
    dbus_message_unref(message);
}

QStringList completeTypes(const QString& signature)
{
    QStringList types;
    // Splits a signature into complete types, each being any leading 'a's followed by one
    // character or one bracketed group counted by depth. "sa{sv}ai" gives "s", "a{sv}" and "ai".
    // An unbalanced group or a trailing bare 'a' runs to the end as one type.
    for (qsizetype i = 0; i < signature.size();) {
        const qsizetype start = i;
        while (i < signature.size() && signature[i] == QLatin1Char('a')) {
            ++i;
        }
        int depth = 0;
        do {
            if (i >= signature.size()) {
                break;
            }
            const QChar c = signature[i++];
            depth += (c == QLatin1Char('(') || c == QLatin1Char('{'))   ? 1
                     : (c == QLatin1Char(')') || c == QLatin1Char('}')) ? -1
                                                                        : 0;
        } while (depth > 0);
        types << signature.mid(start, i - start);
    }
    return types;
}

QVariantList argumentsOf(DBusMessage* message)
{
    QVariantList arguments;
    DBusMessageIter at;
    // dbus_message_iter_init returns false for a message with no arguments, which gives an empty
    // list; otherwise every top-level argument is read in order.
    if (dbus_message_iter_init(message, &at)) {
        do {
            arguments << valueAt(&at);
        } while (dbus_message_iter_next(&at));
    }
    return arguments;
}

bool appendArguments(DBusMessage* message, const QVariantList& values, const QString& signature)
{
    const QStringList types = completeTypes(signature);
    // With a signature, there must be exactly one value per complete type. With no signature, each
    // value's type comes from typeOf, and a value of an unsupported kind fails.
    if (!signature.isEmpty() && types.size() != values.size()) {
        return false;
    }
    DBusMessageIter into;
    dbus_message_iter_init_append(message, &into);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QByteArray type = signature.isEmpty() ? typeOf(values[i]) : types[i].toLatin1();
        // Stops at the first value that cannot be appended.
        if (!append(&into, values[i], type)) {
            return false;
        }
    }
    return true;
}

}  // namespace orvanta::dbus
