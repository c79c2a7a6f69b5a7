#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace erp {

// Every request body of the company-server client is written here, once, so
// the bytes sent are the bytes a caller hashes for its idempotency key: keys
// in the order given, integers without a point, reals in their shortest
// round-trip form with ".0" for whole values, and only the quote, the
// backslash and control characters escaped (UTF-8 passes through).
class OstrelJsonWriter {
public:
    static QByteArray write(const nlohmann::ordered_json &value);
};

} // namespace erp
