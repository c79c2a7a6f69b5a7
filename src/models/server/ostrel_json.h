#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// Reading the company server's answers: one whole JSON object, and the
// lenient readers for numbers, texts and lists inside it.
class OstrelJson {
public:
    // Strict UTF-8, then JSON, then an object; FormatError otherwise
    // ("Expected JSON object" for another JSON value).
    static nlohmann::ordered_json readObject(const QByteArray &bytes);

    // A whole number as is, another number truncated toward zero, otherwise
    // the text form parsed as a whole decimal number; 0 when that fails.
    static qint64 asInt(const nlohmann::ordered_json &value);
    // A number as a decimal, otherwise the text form parsed; 0 when that fails.
    static double asDouble(const nlohmann::ordered_json &value);
    // Each element's text form ("null" for null); anything but a list: empty.
    static QStringList asStringList(const nlohmann::ordered_json &value);
    // The text form of a value: a text unchanged, null as "null", anything
    // else as its JSON.
    static QString textForm(const nlohmann::ordered_json &value);
    // The text form of a key of an object, "" when absent or null.
    static QString field(const nlohmann::ordered_json &object, const char *key);
    // The value under a key of an object, null when absent or not an object.
    static const nlohmann::ordered_json &at(const nlohmann::ordered_json &object, const char *key);
};

} // namespace erp
