/*
 * Plays the customer and product routes of a server from memory. The caller asks handles() first
 * and then answer(), which tells the kind from the path and either reads or changes one row,
 * stores a posted row through add(), or pages through the rows that match a search. Both kinds
 * draw their ids from one counter, and queued lost answers are used up by later creates.
 */
#include "support/fake_server_masters.h"

#include "models/customers/customer_entry_rules.h"
#include "support/fake_company_server.h"

#include <QUrlQuery>

#include <algorithm>

namespace erp::test {

using json = nlohmann::ordered_json;

namespace {

QString textOf(const json &row, const char *key)
{
    const auto found = row.find(key);
    if (found == row.end() || found->is_null()) {
        return {};
    }
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

} // namespace

qint64 FakeServerMasters::add(Kind kind, json row)
{
    if (!row.contains("id")) {
        json stored = json::object();
        // Writing the id first puts it at the front of the answered object, because ordered_json
        // keeps insertion order.
        stored["id"] = m_nextId++;
        for (const auto &[key, value] : row.items()) {
            stored[key] = value;
        }
        row = std::move(stored);
    } else if (row["id"].is_number_integer()) {
        // Moves the counter past a given id, so that a later row cannot be handed the same one:
        // after id 7 the next is at least 8.
        m_nextId = std::max(m_nextId, row["id"].get<qint64>() + 1);
    }
    list(kind).append(row);
    return row["id"].get<qint64>();
}

void FakeServerMasters::remove(Kind kind, qint64 id)
{
    list(kind).removeIf([id](const json &row) { return row["id"] == id; });
}

void FakeServerMasters::loseNextCreateAnswer(Kind kind, const FakeAnswer &answer, int copies)
{
    m_lostAnswers.append({kind, answer, copies});
}

bool FakeServerMasters::handles(const FakeRequest &request) const
{
    if (request.path == QLatin1String("/api/v1/customers") || request.path == QLatin1String("/api/v1/products"))
        return request.method == "GET" || request.method == "POST";
    return recordIdOf(request.path) > 0 && (request.method == "GET" || request.method == "PATCH");
}

qint64 FakeServerMasters::recordIdOf(const QString &path)
{
    for (const QLatin1String prefix : {QLatin1String("/api/v1/customers/"), QLatin1String("/api/v1/products/")}) {
        if (path.startsWith(prefix)) {
            bool ok = false;
            const qint64 id = path.mid(prefix.size()).toLongLong(&ok);
            // The rest of the path must be a number as a whole: "/api/v1/products/12" gives 12,
            // "/api/v1/products/12/x" gives 0.
            return ok ? id : 0;
        }
    }
    return 0;
}

FakeAnswer FakeServerMasters::recordAnswer(Kind kind, qint64 id, const FakeRequest &request)
{
    for (json &row : list(kind)) {
        if (!row.contains("id") || row["id"] != id)
            continue;
        if (request.method == "PATCH") {
            const json changes = request.json();
            // Merges top-level keys only: a nested object is replaced whole, and a null is stored,
            // not taken as a removal.
            for (const auto &[key, value] : changes.items())
                row[key] = value;
        }
        return FakeAnswer::json(200, row);
    }
    return FakeAnswer::detail(404, "Not Found");
}

bool FakeServerMasters::matches(const json &row, const QString &query)
{
    if (query.isEmpty()) {
        return true;
    }
    const QString key = CustomerEntryRules::mobileKey(query);
    // Without the test for an empty key, a query that has no mobile key would match each row whose
    // own key is empty.
    if (!key.isEmpty() && CustomerEntryRules::mobileKey(textOf(row, "mobile")) == key) {
        return true;
    }
    for (const char *field : {"name", "mobile", "sku", "barcode"}) {
        if (textOf(row, field).contains(query, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

FakeAnswer FakeServerMasters::answer(const FakeRequest &request)
{
    const Kind kind = request.path.startsWith(QLatin1String("/api/v1/customers")) ? Kind::customers : Kind::products;
    if (const qint64 id = recordIdOf(request.path)) {
        return recordAnswer(kind, id, request);
    }
    if (request.method == "POST") {
        for (qsizetype i = 0; i < m_lostAnswers.size(); ++i) {
            if (m_lostAnswers.at(i).kind == kind) {
                // Taking the entry out makes it count for one create only, and the return below
                // ends the loop before the shifted indexes matter. With copies 2 and a body
                // without an id, two rows with different ids are stored.
                const LostAnswer lost = m_lostAnswers.takeAt(i);
                for (int copy = 0; copy < lost.copies; ++copy) {
                    add(kind, request.json());
                }
                return lost.answer;
            }
        }
        add(kind, request.json());
        return FakeAnswer::json(201, list(kind).last());
    }
    const QUrlQuery query = request.queryItems();
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    // A missing limit parses as 0 and gives an empty page.
    const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
    const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
    json items = json::array();
    int seen = 0;
    for (const json &row : list(kind)) {
        if (!matches(row, q)) {
            continue;
        }
        // Counts matching rows only: offset 2 and limit 2 over five matches skip two, take the
        // third and fourth and stop at the fifth.
        if (seen++ < offset) {
            continue;
        }
        if (static_cast<int>(items.size()) >= limit) {
            break;
        }
        items.push_back(row);
    }
    // The size of this page, not the number of all matches.
    const qint64 count = static_cast<qint64>(items.size());
    return FakeAnswer::json(200, json{{"items", items}, {"count", count}, {"limit", limit}});
}

} // namespace erp::test
