#pragma once

#include "support/fake_answer.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp::test {

struct FakeRequest;

// The sales invoices of the fake company server: the paged list with its
// search ("q", "limit", "offset") and one invoice with its lines and
// payments, as the real server's sales read routes answer them.
class FakeServerSales {
public:
    // Stores an invoice: its "bill" record (given an id when it has none),
    // its "items" and "payments" as they are to be answered. Answers the id.
    qint64 add(nlohmann::ordered_json bill, nlohmann::ordered_json items = nlohmann::ordered_json::array(),
               nlohmann::ordered_json payments = nlohmann::ordered_json::array());
    qsizetype size() const { return m_invoices.size(); }

    // True for GET "/api/v1/sales" and GET "/api/v1/sales/<id>".
    bool handles(const FakeRequest &request) const;
    FakeAnswer answer(const FakeRequest &request) const;

private:
    static qint64 invoiceIdOf(const QString &path);
    static bool matches(const nlohmann::ordered_json &bill, const QString &query);

    // {"bill": ..., "items": [...], "payments": [...]} in list order.
    QList<nlohmann::ordered_json> m_invoices;
    qint64 m_nextId = 1;
};

} // namespace erp::test
