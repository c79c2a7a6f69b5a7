#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace erp {

// The optional parts of one authenticated request.
struct OstrelRequestOptions {
    // Query parameters, sent in this order.
    QList<QPair<QString, QString>> query;
    // The body as a value; written once by JsonWriter.
    std::optional<nlohmann::ordered_json> values;
    // An already written body (a frozen envelope), sent byte for byte; takes
    // the place of values.
    std::optional<QByteArray> writtenBody;
    std::optional<QString> idempotencyKey;
    // 201 for POST and 200 for every other method when not given.
    std::optional<int> expectedStatus;
};

} // namespace erp
