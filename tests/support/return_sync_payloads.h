/*
 * Builds the JSON that a company server would send about returns, so that sync tests can run
 * without a server. One builder derives its answer from the request under test and echoes the keys
 * and expected amounts, so the two agree by construction. The other makes a note from plain
 * numbers, for a return that this device knows nothing about. Both return an envelope that carries
 * the amounts beside a nested note, and neither keeps state between calls.
 */
#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace erp::test {

// The company server's receipt of a frozen return request, with a cost for
// every returned line.
inline nlohmann::ordered_json returnReceiptOf(const nlohmann::ordered_json &request, qint64 serverId,
                                              const QString &version = QString(64, QLatin1Char('d')))
{
    using JsonValue = nlohmann::ordered_json;
    JsonValue items = JsonValue::array();
    // at() throws when a key is absent, so a request without items or without one of the expected
    // figures stops here instead of giving a receipt with nulls in it.
    for (const JsonValue &line : request.at("items")) {
        // The cost is a flat 16000 for the line whatever its quantity: a line of 3 units still
        // gets 16000, not 48000.
        items.push_back(JsonValue{{"source_item_id", line.at("item_server_id")},
                                  {"quantity", line.at("quantity")},
                                  {"total_paise", line.at("expected_total_paise")},
                                  {"taxable_paise", line.at("expected_taxable_paise")},
                                  {"cgst_paise", line.at("expected_cgst_paise")},
                                  {"sgst_paise", line.at("expected_sgst_paise")},
                                  {"igst_paise", line.at("expected_igst_paise")},
                                  {"cost_paise", 16000},
                                  {"cost_basis", "original_stock_history"}});
    }
    return JsonValue{{"server_return_id", serverId},         {"receipt_version", version.toStdString()},
                     {"device_id", request.at("device_id")}, {"request_key", request.at("request_key")},
                     {"kind", request.at("kind")},           {"source_server_id", request.at("source_server_id")},
                     {"amounts", request.at("expected")},    {"note", JsonValue{{"items", items}}}};
}

// Another device's sales return note as the download offers it: units of
// server lines at 250.00 a unit, kept as credit or reducing the bill's due.
inline nlohmann::ordered_json otherDeviceReturn(qint64 serverId, qint64 serverBill, qint64 serverCustomer,
                                                const QList<std::pair<qint64, qint64>> &lines,
                                                const QString &version = QString(64, QLatin1Char('1')),
                                                bool reducesDue = false)
{
    using JsonValue = nlohmann::ordered_json;
    JsonValue items = JsonValue::array();
    qint64 total = 0;
    for (const auto &[serverLine, quantity] : lines) {
        // The parts of one unit add up to its price, 21187 + 1907 + 1906 = 25000, so they match
        // the total for any quantity. Two units give 42374 + 3814 + 3812 = 50000.
        items.push_back(JsonValue{{"source_item_id", serverLine},
                                  {"serial_ids", JsonValue::array()},
                                  {"quantity", quantity},
                                  {"total_paise", 25000 * quantity},
                                  {"taxable_paise", 21187 * quantity},
                                  {"cgst_paise", 1907 * quantity},
                                  {"sgst_paise", 1906 * quantity},
                                  {"igst_paise", 0},
                                  {"cost_basis", "unknown"}});
        total += 25000 * quantity;
    }
    // The whole total goes either to the due or to the credit, so the three parts sum to
    // total_paise: 75000 for lines of 2 and 1 units.
    const JsonValue amounts{{"total_paise", total},
                            {"due_reduction_paise", reducesDue ? total : 0},
                            {"credit_paise", reducesDue ? 0 : total},
                            {"refund_paise", 0}};
    JsonValue note{{"id", serverId},
                   {"kind", "sale"},
                   {"source_id", serverBill},
                   {"party_id", serverCustomer},
                   {"branch", "Head Office"},
                   {"source_number", "GST-1"},
                   {"return_date", "2026-05-05"},
                   {"financial_year", "2026-27"},
                   {"reason", "Faulty"},
                   {"settlement", "credit"},
                   {"payment_mode", "Cash"},
                   {"reference", ""},
                   {"items", items}};
    // The note repeats the four amounts among its own keys, copied from the same object so that
    // the two places cannot differ.
    for (const auto &[key, value] : amounts.items())
        note[key] = value;
    // The request key follows from the server id: id 7 gives other-7, so notes with different ids
    // have different keys.
    return JsonValue{{"server_return_id", serverId},
                     {"kind", "sale"},
                     {"receipt_version", version.toStdString()},
                     {"device_id", std::string(48, 'b')},
                     {"request_key", QStringLiteral("other-%1").arg(serverId).toStdString()},
                     {"source_server_id", serverBill},
                     {"amounts", amounts},
                     {"note", note}};
}

} // namespace erp::test
