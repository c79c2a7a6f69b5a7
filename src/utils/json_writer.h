#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// The one writer of JSON text that is hashed, frozen or compared: compact,
// keys in the order they were given, integers without a point, reals in the
// shortest form that reads back to the same value (".0" on whole values),
// only the quote, the backslash and control characters escaped, everything
// else written as UTF-8.
class JsonWriter {
public:
    // A stored value as JSON, keeping its storage class: integers stay
    // integers, reals stay reals, null or invalid becomes null, lists and
    // maps are converted element by element; any other type is its text.
    static nlohmann::ordered_json value(const QVariant &value);

    // The compact UTF-8 bytes of a JSON value.
    static QByteArray write(const nlohmann::ordered_json &json);
    static QString text(const nlohmann::ordered_json &json);

    // Lower-case hex SHA-256 of write(json).
    static QString sha256Hex(const nlohmann::ordered_json &json);
};

} // namespace erp
