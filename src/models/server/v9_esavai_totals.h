#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// The check an E-Sevai / Xerox bill passes before the form sends it: the
// item rows must make up the bill (Xerox: the items are the bill and cash in
// and use stay 0; E-Sevai: cash in less cash use equals the items), the bill
// is worth at least a paisa, the received amount does not exceed it, and a
// balance needs a linked customer. All in exact paise.
class V9EsavaiTotals {
public:
    struct Item {
        QString quantity;
        QString unitPrice;
    };

    // `values` is the map the form sends ("bill_type", "cash_use",
    // "cash_in", "received_amount", "customer_id"); a figure that is absent
    // or not a number counts as 0.
    static bool passes(const QList<Item> &items, const nlohmann::ordered_json &values);
    static QString message();
};

} // namespace erp
