/*
 * Parses a server answer into one JSON object and reads values out of it without failing on
 * unexpected types. readObject() is the strict gate and throws; after it, at() finds a value and
 * the other readers convert it, mostly by way of textForm().
 */
#include "models/server/ostrel_json.h"

#include "utils/erp_error.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

const nlohmann::ordered_json &nullValue()
{
    // Static, because at() returns a reference that must outlive the call.
    static const nlohmann::ordered_json value;
    return value;
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

nlohmann::ordered_json OstrelJson::readObject(const QByteArray &bytes)
{
    nlohmann::ordered_json value;
    try {
        // nlohmann validates UTF-8 strictly, inside and outside texts.
        value = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const nlohmann::ordered_json::exception &error) {
        // Rethrown as FormatError, so callers need not know the JSON library's exceptions.
        throw FormatError(fromStd(error.what()));
    }
    if (!value.is_object()) {
        throw FormatError(QStringLiteral("Expected JSON object"));
    }
    return value;
}

qint64 OstrelJson::asInt(const nlohmann::ordered_json &value)
{
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? static_cast<qint64>(std::trunc(number)) : 0;
    }
    if (value.is_boolean()) {
        return 0;
    }
    bool ok = false;
    // Only a JSON number is truncated: 12.9 gives 12 and -2.7 gives -2, but the text "12.9" fails
    // to parse and gives 0.
    const qint64 parsed = textForm(value).toLongLong(&ok);
    return ok ? parsed : 0;
}

double OstrelJson::asDouble(const nlohmann::ordered_json &value)
{
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_boolean()) {
        return 0;
    }
    bool ok = false;
    const double parsed = textForm(value).trimmed().toDouble(&ok);
    return ok ? parsed : 0;
}

QStringList OstrelJson::asStringList(const nlohmann::ordered_json &value)
{
    QStringList list;
    if (!value.is_array()) {
        return list;
    }
    for (const auto &element : value) {
        list.append(textForm(element));
    }
    return list;
}

QString OstrelJson::textForm(const nlohmann::ordered_json &value)
{
    if (value.is_string()) {
        return fromStd(value.get_ref<const std::string &>());
    }
    // dump() would put quotes around a text and escape it, which is why texts are returned
    // earlier.
    return fromStd(value.dump());
}

QString OstrelJson::field(const nlohmann::ordered_json &object, const char *key)
{
    const auto &value = at(object, key);
    return value.is_null() ? QString() : textForm(value);
}

// The result refers into the object passed in, so that object must stay alive and unchanged while
// the result is used.
const nlohmann::ordered_json &OstrelJson::at(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object()) {
        return nullValue();
    }
    const auto found = object.find(key);
    return found == object.end() ? nullValue() : *found;
}

} // namespace erp
