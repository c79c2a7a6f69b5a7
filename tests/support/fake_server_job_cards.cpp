/*
 * Keeps job cards, their part and labour lines, status history and login details in memory and
 * answers requests on them. It registers no routes itself: a caller asks handles first and passes
 * the request to answer just when that is true. answer then picks the method by path and HTTP
 * method, and the handlers for one card give 404 when its id is unknown. The tests' own calls,
 * such as add and addHistory, work on the same lists, so seeded data and data from requests show
 * up together.
 */
#include "support/fake_server_job_cards.h"

#include "support/fake_company_server.h"
#include "support/fake_server_masters.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <optional>
#include <utility>

namespace erp::test {

using json = nlohmann::ordered_json;

namespace {

// Compared with the whole request path, so the leading slash is part of it.
const QString kListPath = QStringLiteral("/api/v1/job-cards");
// The card fields that "search" looks in; a hit in one of them is enough.
const char *const kSearched[] = {"job_card_number", "customer_name", "mobile", "product_or_project"};

QString textOf(const json &row, const char *key)
{
    const auto found = row.find(key);
    if (found == row.end() || found->is_null())
        return {};
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

// The route of a path under one card: its id and what follows it ("",
// "parts", "labour", "credentials"); none for another path.
std::optional<std::pair<qint64, QString>> cardRoute(const QString &path)
{
    // Static, so the pattern is compiled once. It accepts negative ids, and a trailing slash does
    // not match: ".../12/parts" gives 12 and "parts", ".../12" gives 12 and an empty rest,
    // ".../12/" gives none.
    static const QRegularExpression pattern(
        QStringLiteral("^/api/v1/job-cards/(-?\\d+)(?:/(parts|labour|credentials))?$"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(match.captured(1).toLongLong(), match.captured(2));
}

bool allows(const QString &rest, const QByteArray &method)
{
    if (rest.isEmpty())
        return method == "GET" || method == "PATCH";
    if (rest == QLatin1String("credentials"))
        return method == "GET" || method == "PUT" || method == "DELETE";
    // Parts and labour are what is left here, since cardRoute lets no other ending through.
    return method == "POST";
}

// Rebuilds the row with the id as its first key, as ordered_json keeps insertion order, and drops
// any id the row brought along.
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
        // Moves the counter past a supplied id: adding card 40 to an empty store makes the next id
        // 41. An id that is not an integer is stored as it is, and add then answers 0.
        m_nextId = std::max(m_nextId, card["id"].get<qint64>() + 1);
    }
    m_cards.append(card);
    return card["id"].is_number_integer() ? card["id"].get<qint64>() : 0;
}

// Parts and labour share m_lines and differ by the flag, so each list comes out in order of
// arrival.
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

void FakeServerJobCards::addHistory(qint64 jobCardId, json entry)
{
    m_history[jobCardId].append(std::move(entry));
}

// Returns a pointer into m_cards, to be used before the next add, which may move the cards. A card
// without an id compares as null and does not match.
json *FakeServerJobCards::find(qint64 jobCardId)
{
    for (json &card : m_cards) {
        if (card.value("id", json()) == jobCardId)
            return &card;
    }
    return nullptr;
}

json FakeServerJobCards::card(qint64 jobCardId) const
{
    for (const json &card : m_cards) {
        if (card.value("id", json()) == jobCardId)
            return card;
    }
    return json();
}

bool FakeServerJobCards::handles(const FakeRequest &request) const
{
    if (request.path == kListPath)
        return request.method == "GET" || request.method == "POST";
    const auto route = cardRoute(request.path);
    return route && allows(route->second, request.method);
}

FakeAnswer FakeServerJobCards::answer(const FakeRequest &request)
{
    if (request.path == kListPath)
        return request.method == "GET" ? list(request) : create(request);
    // Dereferenced without a check, so handles must have accepted the request. The methods are not
    // checked again either: here, anything but GET on a card counts as a change.
    const auto [id, rest] = *cardRoute(request.path);
    if (rest.isEmpty())
        return request.method == "GET" ? detail(id) : change(request, id);
    if (rest == QLatin1String("credentials"))
        return loginDetails(request, id);
    return addLine(request, id, rest == QLatin1String("parts"));
}

FakeAnswer FakeServerJobCards::detail(qint64 jobCardId) const
{
    const json found = card(jobCardId);
    if (found.is_null())
        return FakeAnswer::detail(404, "Job card not found");
    // Started as arrays so that a card without lines or history answers [] and not null.
    json parts = json::array();
    json labour = json::array();
    json history = json::array();
    for (const json &line : linesOf(jobCardId, true))
        parts.push_back(line);
    for (const json &line : linesOf(jobCardId, false))
        labour.push_back(line);
    for (const json &entry : m_history.value(jobCardId))
        history.push_back(entry);
    return FakeAnswer::json(
        200, json{{"job_card", found}, {"parts", parts}, {"labour", labour}, {"status_history", history}});
}

FakeAnswer FakeServerJobCards::change(const FakeRequest &request, qint64 jobCardId)
{
    json *found = find(jobCardId);
    if (!found)
        return FakeAnswer::detail(404, "Job card not found");
    const json body = request.json();
    // Copied before the loop overwrites the card, or the old status would be lost. A card without
    // a status counts as having "".
    const json before = found->value("job_status", json(""));
    for (const auto &[key, value] : body.items())
        (*found)[key] = value;
    // Only a real change is noted: sending the status the card already has adds no entry.
    if (body.contains("job_status") && body["job_status"] != before)
        addHistory(jobCardId, json{{"old_status", before},
                                   {"new_status", body["job_status"]},
                                   {"changed_at", body.value("updated_at", json(""))},
                                   {"changed_by", "ravi"}});
    return FakeAnswer::json(200, json{{"id", jobCardId}, {"job_card", *found}});
}

FakeAnswer FakeServerJobCards::loginDetails(const FakeRequest &request, qint64 jobCardId)
{
    if (!find(jobCardId))
        return FakeAnswer::detail(404, "Job card not found");
    if (request.method == "GET") {
        // Null when nothing is stored, and the answer then carries "credentials": null. The card's
        // id is added to the answer's copy only, so credentials() still returns what was saved.
        const json stored = credentials(jobCardId);
        json answer = stored;
        if (stored.is_object())
            answer["job_card_id"] = jobCardId;
        return FakeAnswer::json(200, json{{"credentials", answer}});
    }
    if (request.method == "PUT") {
        // Replaces the stored details as a whole; fields left out of the body are gone.
        m_credentials[jobCardId] = request.json();
        return FakeAnswer::json(200, json{{"saved", true}, {"job_card_id", jobCardId}});
    }
    // Deleting when nothing is stored still answers 200, with "deleted" false.
    const bool had = m_credentials.remove(jobCardId) > 0;
    return FakeAnswer::json(200, json{{"deleted", had}});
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
        // Counts only cards that passed the filters. With cards 1 to 4 matching, offset 1 and
        // limit 2, card 4 is skipped, 3 and 2 are listed, and the loop stops at 1. A missing limit
        // reads as 0 and lists nothing.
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
    // Read without advancing the counter; add does that when it sees the card's id.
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
    // The body goes over the defaults, so a "customer_name" it carries wins over the name from the
    // masters. "has_credentials" is set after it, so a new card starts with false whatever was
    // sent.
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
    // Line ids have their own counter, apart from card ids, and replace an id in the body.
    // "job_card_id" is set afterwards, so the card in the path wins over one in the body.
    json line = withId(m_nextLineId++, request.json());
    line["job_card_id"] = jobCardId;
    m_lines.append({jobCardId, part, line});
    return FakeAnswer::json(201, line);
}

} // namespace erp::test
