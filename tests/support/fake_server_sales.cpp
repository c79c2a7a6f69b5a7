/*
 * Keeps sales invoices in memory and answers reads of them. add() stores each invoice as one
 * object holding its bill, lines and payments; once handles() has accepted a request, answer()
 * looks up one invoice by id or pages through the bills that match a search. Answering changes
 * nothing, so a repeated request gets the same answer until add() runs again.
 */
#include "support/fake_server_sales.h"

#include "support/fake_company_server.h"

#include <QUrlQuery>

#include <algorithm>

namespace erp::test {

using json = nlohmann::ordered_json;

namespace {

constexpr QLatin1String kList("/api/v1/sales");
constexpr QLatin1String kOne("/api/v1/sales/");

QString textOf(const json &row, const char *key)
{
    const auto found = row.find(key);
    if (found == row.end() || found->is_null())
        return {};
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

} // namespace

qint64 FakeServerSales::add(json bill, json items, json payments)
{
    if (!bill.contains("id")) {
        json stored = json::object();
        stored["id"] = m_nextId++;
        for (const auto &[key, value] : bill.items())
            stored[key] = value;
        bill = std::move(stored);
    } else if (bill["id"].is_number_integer()) {
        m_nextId = std::max(m_nextId, bill["id"].get<qint64>() + 1);
    }
    // Read before the next statement moves the bill away; an id that is not an integer is stored
    // as given and reported as 0.
    const qint64 id = bill["id"].is_number_integer() ? bill["id"].get<qint64>() : 0;
    m_invoices.append(json{{"bill", std::move(bill)}, {"items", std::move(items)}, {"payments", std::move(payments)}});
    return id;
}

bool FakeServerSales::handles(const FakeRequest &request) const
{
    return request.method == "GET" && (request.path == kList || invoiceIdOf(request.path) > 0);
}

qint64 FakeServerSales::invoiceIdOf(const QString &path)
{
    if (!path.startsWith(kOne))
        return 0;
    bool ok = false;
    const qint64 id = path.mid(kOne.size()).toLongLong(&ok);
    return ok ? id : 0;
}

bool FakeServerSales::matches(const json &bill, const QString &query)
{
    if (query.isEmpty())
        return true;
    for (const char *field : {"bill_number", "customer_name", "customer_mobile"}) {
        if (textOf(bill, field).contains(query, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

FakeAnswer FakeServerSales::answer(const FakeRequest &request) const
{
    if (const qint64 id = invoiceIdOf(request.path)) {
        for (const json &invoice : m_invoices) {
            if (invoice["bill"].value("id", json()) == id)
                return FakeAnswer::json(200, invoice);
        }
        return FakeAnswer::detail(404, "Invoice not found");
    }
    const QUrlQuery query = request.queryItems();
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    // Without a limit in the request this is 0, and the page comes back empty.
    const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
    const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
    json items = json::array();
    int seen = 0;
    for (const json &invoice : m_invoices) {
        const json &bill = invoice["bill"];
        // The || leaves seen alone for a bill that does not match, so offset counts matches:
        // offset 1 drops the first matching bill, wherever it stands in the list.
        if (!matches(bill, q) || seen++ < offset)
            continue;
        if (static_cast<int>(items.size()) >= limit)
            break;
        // Only the bill goes into the list; the lines and payments come with the read by id.
        items.push_back(bill);
    }
    return FakeAnswer::json(200, json{{"items", items}, {"count", items.size()}});
}

} // namespace erp::test
