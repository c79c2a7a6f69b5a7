#include "support/fake_server_job_cards.h"

#include "support/fake_company_server.h"
#include "support/fake_server_masters.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace erp::test {

using json = nlohmann::ordered_json;

namespace {

const QString kListPath = QStringLiteral("/api/v1/job-cards");
const char *const kSearched[] = {"job_card_number", "customer_name", "mobile", "product_or_project"};

QString textOf(const json &row, const char *key)
{
    const auto found = row.find(key);
    if (found == row.end() || found->is_null())
        return {};
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

// The card id and line kind of ".../job-cards/<id>/parts" or ".../labour".
bool linePath(const QString &path, qint64 *id, bool *part)
{
    static const QRegularExpression pattern(QStringLiteral("^/api/v1/job-cards/(-?\\d+)/(parts|labour)$"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return false;
    *id = match.captured(1).toLongLong();
    *part = match.captured(2) == QLatin1String("parts");
    return true;
}

json withId(qint64 id, const json &row)
{
    json stored = json::object();
    stored["id"] = id;
    for (const auto &[key, value] : row.items()) {
        if (key != "id")
            stored[key] = value;
    }
    return stored;
}

} // namespace

qint64 FakeServerJobCards::add(json card)
{
    if (!card.contains("id")) {
        card = withId(m_nextId++, card);
    } else if (card["id"].is_number_integer()) {
        m_nextId = std::max(m_nextId, card["id"].get<qint64>() + 1);
    }
    m_cards.append(card);
    return card["id"].is_number_integer() ? card["id"].get<qint64>() : 0;
}

QList<json> FakeServerJobCards::linesOf(qint64 jobCardId, bool part) const
{
    QList<json> found;
    for (const Line &line : m_lines) {
        if (line.jobCardId == jobCardId && line.part == part)
            found.append(line.line);
    }
    return found;
}

QList<json> FakeServerJobCards::parts(qint64 jobCardId) const
{
    return linesOf(jobCardId, true);
}

QList<json> FakeServerJobCards::labour(qint64 jobCardId) const
{
    return linesOf(jobCardId, false);
}

bool FakeServerJobCards::handles(const FakeRequest &request) const
{
    qint64 id = 0;
    bool part = false;
    if (request.path == kListPath)
        return request.method == "GET" || request.method == "POST";
    return request.method == "POST" && linePath(request.path, &id, &part);
}

FakeAnswer FakeServerJobCards::answer(const FakeRequest &request)
{
    qint64 id = 0;
    bool part = false;
    if (request.path == kListPath)
        return request.method == "GET" ? list(request) : create(request);
    linePath(request.path, &id, &part);
    return addLine(request, id, part);
}

FakeAnswer FakeServerJobCards::list(const FakeRequest &request) const
{
    const QUrlQuery query = request.queryItems();
    const QString search = query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
    const QString status = query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded);
    const QString category = query.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded);
    const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
    const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
    json items = json::array();
    int seen = 0;
    // Newest first, as the server lists them.
    for (auto card = m_cards.crbegin(); card != m_cards.crend(); ++card) {
        if (!status.isEmpty() && textOf(*card, "job_status") != status)
            continue;
        if (!category.isEmpty() && textOf(*card, "service_category") != category)
            continue;
        if (!search.isEmpty() && std::none_of(std::begin(kSearched), std::end(kSearched), [&](const char *key) {
                return textOf(*card, key).contains(search, Qt::CaseInsensitive);
            }))
            continue;
        if (seen++ < offset)
            continue;
        if (static_cast<int>(items.size()) >= limit)
            break;
        items.push_back(*card);
    }
    return FakeAnswer::json(200, json{{"items", items}});
}

FakeAnswer FakeServerJobCards::create(const FakeRequest &request)
{
    const json body = request.json();
    const qint64 id = m_nextId;
    json card = withId(id, json{{"job_card_number", "JC-" + std::to_string(id)}});
    QString customer;
    if (m_masters) {
        for (const json &row : m_masters->rows(FakeServerMasters::Kind::customers)) {
            if (row.value("id", json()) == body.value("customer_id", json()))
                customer = textOf(row, "name");
        }
    }
    card["customer_name"] = customer.toStdString();
    for (const auto &[key, value] : body.items())
        card[key] = value;
    card["has_credentials"] = false;
    add(card);
    return FakeAnswer::json(201, json{{"job_card", card}});
}

FakeAnswer FakeServerJobCards::addLine(const FakeRequest &request, qint64 jobCardId, bool part)
{
    const bool known = std::any_of(m_cards.cbegin(), m_cards.cend(),
                                   [jobCardId](const json &card) { return card.value("id", json()) == jobCardId; });
    if (!known)
        return FakeAnswer::detail(404, "Job card not found");
    json line = withId(m_nextLineId++, request.json());
    line["job_card_id"] = jobCardId;
    m_lines.append({jobCardId, part, line});
    return FakeAnswer::json(201, line);
}

} // namespace erp::test
