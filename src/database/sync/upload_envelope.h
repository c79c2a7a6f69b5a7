#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace erp {

// The three server capabilities that shape an upload envelope; each is on
// only when the server's capabilities carry exactly true under its name.
struct UploadFlags {
    bool supplierPaymentSync = false;
    bool siteFundPurchaseSync = false;
    bool serviceWorkStaging = false;
};

// A frozen upload envelope: the text that is sent and hashed, byte for byte
// as stored, and the same text read back for the fields the cycle needs.
struct UploadEnvelope {
    QByteArray text;
    nlohmann::ordered_json json;
};

} // namespace erp
