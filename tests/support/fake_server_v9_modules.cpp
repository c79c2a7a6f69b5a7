/*
 * Serves module tables from memory, each under its path after the common prefix. route() splits a
 * request path into table and record id, with 0 standing for the table itself; handles() uses it
 * to accept a request, and answer() uses it again to list, read, merge or create. A path must be
 * known through serve() or add() before it can be routed. The tables share one id counter, and a
 * lost answer waits under its path for the next create.
 */
#include "support/fake_server_v9_modules.h"

#include "support/fake_company_server.h"

#include <QUrlQuery>

namespace erp::test {

using json = nlohmann::ordered_json;

namespace {

const QString kPrefix = QStringLiteral("/api/v1/");

QString textOf(const json &value)
{
    // Numbers and booleans become their JSON text, so the filter "5" meets the number 5 and "true"
    // the boolean.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

} // namespace

qint64 FakeServerV9Modules::add(const QString &path, const json &row)
{
    json stored = json::object();
    const qint64 id = m_nextId++;
    stored["id"] = id;
    for (const auto &[key, value] : row.items()) {
        // An id in the given row is dropped, so the stored one comes from the counter.
        if (key != "id")
            stored[key] = value;
    }
    m_tables[path].append(stored);
    return id;
}

const QList<json> &FakeServerV9Modules::rows(const QString &path) const
{
    // Static, so that the reference returned for an unknown path stays valid.
    static const QList<json> none;
    const auto found = m_tables.constFind(path);
    return found == m_tables.constEnd() ? none : *found;
}

void FakeServerV9Modules::loseNextWriteAnswer(const QString &path, const FakeAnswer &answer)
{
    m_lostAnswers.insert(path, answer);
}

bool FakeServerV9Modules::route(const FakeRequest &request, QString *path, qint64 *id) const
{
    if (!request.path.startsWith(kPrefix))
        return false;
    const QString rest = request.path.mid(kPrefix.size());
    if (m_tables.contains(rest)) {
        *path = rest;
        *id = 0;
        return true;
    }
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    bool ok = false;
    // Without a slash ok stays false and the path is refused. "a/b/7" splits at the last slash
    // into table "a/b" and record 7.
    const qint64 record = slash > 0 ? rest.mid(slash + 1).toLongLong(&ok) : 0;
    if (!ok || record < 1 || !m_tables.contains(rest.left(slash)))
        return false;
    *path = rest.left(slash);
    *id = record;
    return true;
}

bool FakeServerV9Modules::handles(const FakeRequest &request) const
{
    QString path;
    qint64 id = 0;
    if (!route(request, &path, &id))
        return false;
    if (id == 0)
        return request.method == "GET" || request.method == "POST" || request.method == "PUT";
    return request.method == "GET" || request.method == "PATCH";
}

FakeAnswer FakeServerV9Modules::answer(const FakeRequest &request)
{
    QString path;
    qint64 id = 0;
    route(request, &path, &id);
    // The result of route() is not checked, so handles() must have accepted the request. The key
    // then exists, add() below inserts no new one, and this reference stays valid.
    QList<json> &table = m_tables[path];
    if (request.method == "GET" && id == 0) {
        const QUrlQuery query = request.queryItems();
        const int limit =
            query.hasQueryItem(QStringLiteral("limit")) ? query.queryItemValue(QStringLiteral("limit")).toInt() : 100;
        const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
        json items = json::array();
        int seen = 0;
        for (const json &row : std::as_const(table)) {
            bool kept = true;
            for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
                if (key == QLatin1String("limit") || key == QLatin1String("offset"))
                    continue;
                const auto found = row.find(key.toStdString());
                // A row must pass every filter, and one that lacks the key is left out.
                kept = kept && found != row.end() && textOf(*found) == value;
            }
            if (!kept || seen++ < offset)
                continue;
            if (static_cast<int>(items.size()) >= limit)
                break;
            items.push_back(row);
        }
        return FakeAnswer::json(200, json{{"items", items}});
    }
    if (id != 0) {
        for (json &row : table) {
            if (row["id"] != id)
                continue;
            if (request.method == "PATCH") {
                json sent = request.json();
                const json &values = sent.contains("values") ? sent["values"] : sent;
                for (const auto &[key, value] : values.items())
                    row[key] = value;
            }
            return FakeAnswer::json(200, row);
        }
        return FakeAnswer::detail(404, "Record not found");
    }
    json sent = request.json();
    // Unwraps "values" only when it is the sole key, while the PATCH above unwraps it whenever it
    // is present.
    const json values = sent.is_object() && sent.size() == 1 && sent.contains("values") ? sent["values"] : sent;
    add(path, values);
    const FakeAnswer made = FakeAnswer::json(request.method == "POST" ? 201 : 200, table.last());
    const auto lost = m_lostAnswers.constFind(path);
    if (lost != m_lostAnswers.constEnd()) {
        // Made before the erase, which invalidates the iterator; the row itself is already stored.
        const FakeAnswer answer = lost->storing(made);
        m_lostAnswers.erase(lost);
        return answer;
    }
    return made;
}

} // namespace erp::test
