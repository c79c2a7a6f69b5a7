#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// One confirmed version-9 save, kept until its outcome is settled. The body
// is frozen as text when the user confirms, so "Retry same save" sends the
// same key with exactly the same bytes.
class V9PendingWrite {
public:
    // A new idempotency key and the body written once, in the map's order.
    explicit V9PendingWrite(const nlohmann::ordered_json &values);

    // "brivane-v9-<microseconds since the epoch>-<secure random below 2^32>".
    const QString &idempotencyKey() const { return m_idempotencyKey; }
    const QString &valuesJson() const { return m_valuesJson; }
    // The frozen body as the bytes to send.
    QByteArray body() const { return m_valuesJson.toUtf8(); }
    // A fresh map decoded from the frozen text on every read.
    nlohmann::ordered_json values() const;

    static QString newIdempotencyKey();

private:
    QString m_idempotencyKey;
    QString m_valuesJson;
};

} // namespace erp
