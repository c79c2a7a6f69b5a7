#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp::test {

class FakeCompanyServer;

// The sale, quotation and purchase create routes of the fake company server:
// each POST to "api/v1/sales", "api/v1/quotations" or "api/v1/purchases" is
// stored and answered 201 with the created record ("bill", "quotation" or
// "purchase_bill") and its next number, as the real server answers. Answers
// queued on the server with answerOnce still come first.
class FakeServerDocuments {
public:
    enum class Kind { sales, quotations, purchases };

    // Installs the three routes on the server; this object must outlive it.
    void serve(FakeCompanyServer &server);

    // The number the next create of the kind gets ("GST-00042" for a GST
    // sale numbered 42, "BILL-..." for a NON-GST one, "QUO-...", "PUR-...").
    void setNextNumber(Kind kind, int number) { m_next[int(kind)] = number; }
    // The bodies stored so far, in order.
    const QList<nlohmann::ordered_json> &created(Kind kind) const { return m_created[int(kind)]; }

private:
    nlohmann::ordered_json create(Kind kind, const nlohmann::ordered_json &body);

    int m_next[3] = {1, 1, 1};
    QList<nlohmann::ordered_json> m_created[3];
    qint64 m_nextId = 1;
};

} // namespace erp::test
