#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// How the return stores read server answers and their own frozen requests:
// a JSON integer is an integer token (12.0 and "12" are not), numbers
// compare by value, texts exactly, and an absent key reads as empty text.
class ReturnSyncJson {
public:
    using json = nlohmann::ordered_json;

    static json field(const json &object, const char *key);
    static bool sameField(const json &left, const json &right, const char *key);
    static bool isInteger(const json &value, qint64 minimum);
    // 64 lower-case hexadecimal characters.
    static bool isVersion(const json &value);
    static bool isDeviceId(const QString &text);
    // The text of a JSON string; empty for anything else.
    static QString text(const json &value);
    // A stored request or receipt, keys in their stored order.
    static json parse(const QString &text);
};

} // namespace erp
