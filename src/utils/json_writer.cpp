/*
 * Turns QVariant trees into JSON, and JSON into compact UTF-8 text or a SHA-256 digest of that
 * text. The value function calls itself for lists and maps; text and sha256Hex both go through
 * write, so the digest belongs to exactly the bytes written.
 */
#include "utils/json_writer.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

namespace erp {

nlohmann::ordered_json JsonWriter::value(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        // The library writes NaN and infinities as null.
        return value.toDouble();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QVariantList: {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QVariant &element : value.toList())
            list.push_back(JsonWriter::value(element));
        return list;
    }
    case QMetaType::QVariantMap: {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        const QVariantMap map = value.toMap();
        // QVariantMap iterates in key order and ordered_json keeps insertion order, so equal maps
        // give the same text and digest.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = JsonWriter::value(it.value());
        return object;
    }
    default:
        // Strings end here, and so do types without a case, such as dates, as the text QVariant
        // makes of them.
        return value.toString().toStdString();
    }
}

QByteArray JsonWriter::write(const nlohmann::ordered_json &json)
{
    // No indent, no ASCII-only escaping; text that is not valid UTF-8 cannot
    // come from a QString, so the library's strict handler never fires.
    return QByteArray::fromStdString(json.dump());
}

QString JsonWriter::text(const nlohmann::ordered_json &json)
{
    return QString::fromUtf8(write(json));
}

QString JsonWriter::sha256Hex(const nlohmann::ordered_json &json)
{
    return QString::fromLatin1(QCryptographicHash::hash(write(json), QCryptographicHash::Sha256).toHex());
}

} // namespace erp
