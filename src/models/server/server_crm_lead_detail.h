#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace erp {

// One server CRM lead as its detail answer reads: the lead, whether an active
// sale or service conversion locks it, its four activity lists (map entries
// only) and the linked quotation. Also the texts each list's rows show.
struct ServerCrmLeadDetail {
    std::optional<nlohmann::ordered_json> lead;
    bool locked = false;
    QList<nlohmann::ordered_json> followups;
    QList<nlohmann::ordered_json> siteVisits;
    QList<nlohmann::ordered_json> statusHistory;
    QList<nlohmann::ordered_json> conversionHistory;
    std::optional<nlohmann::ordered_json> quotation;

    static ServerCrmLeadDetail read(const nlohmann::ordered_json &answer);

    // The title over a row and the lines under it.
    struct RowText {
        QString title;
        QString text;
    };
    static RowText followupRow(const nlohmann::ordered_json &followup);
    static RowText siteVisitRow(const nlohmann::ordered_json &visit);
    static RowText statusRow(const nlohmann::ordered_json &change);
    static RowText conversionRow(const nlohmann::ordered_json &conversion);
    // A quotation's title ("QUO-00031 • Ravi") and text (date, status, total).
    static RowText quotationRow(const nlohmann::ordered_json &quotation);

    static bool isCompleted(const nlohmann::ordered_json &followup);
    static QString statusOf(const nlohmann::ordered_json &lead);
};

} // namespace erp
