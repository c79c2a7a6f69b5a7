/*
 * Fixes the key and the JSON text of one save in the constructor; afterwards both are only read,
 * so values() parses the stored text and does not see later changes to the caller's object.
 */
#include "models/server/v9_pending_write.h"

#include "utils/json_writer.h"
#include "utils/secure_random.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace erp {

V9PendingWrite::V9PendingWrite(const nlohmann::ordered_json &values)
    : m_idempotencyKey(newIdempotencyKey()), m_valuesJson(JsonWriter::text(values))
{}

nlohmann::ordered_json V9PendingWrite::values() const
{
    // Kept in a local because both iterators must point into one buffer, and each body() call
    // builds a new one.
    const QByteArray bytes = body();
    return nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
}

QString V9PendingWrite::newIdempotencyKey()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    // Four secure bytes: an integer from 0 to 2^32 - 1.
    const quint32 random = SecureRandom::hex(4).toUInt(nullptr, 16);
    return QStringLiteral("brivane-v9-") + QString::number(micros) + QLatin1Char('-') + QString::number(random);
}

} // namespace erp
