/*
 * Plays the server side of a CRM lead's detail in tests, holding the state in memory and answering
 * through handlers registered on a FakeCompanyServer. setDetail and addQuotation seed the data
 * and, as a rule, add the routes that serve it; a POSTed follow-up or visit then gets routes of
 * its own. The handlers capture this and ids rather than pointers to records, and look the record
 * up when a request arrives, so a GET shows what earlier writes left. The object must therefore
 * stay alive and in place for as long as the server can call them.
 */
#include "support/fake_server_crm_detail.h"

#include "support/fake_company_server.h"

namespace erp::test {

using json = nlohmann::ordered_json;

namespace {

// Gives a field as text to search in. A missing or null field gives an empty string, and a value
// that is not a string gives its JSON text, so the number 42 can be found as "42".
QString textOf(const json &record, const char *key)
{
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return {};
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

} // namespace

FakeServerCrmDetail::FakeServerCrmDetail(FakeCompanyServer &server) : m_server(server)
{
    m_server.answerWith("GET", quotationsPath(), [this](const FakeRequest &request) {
        const QString search = request.queryItems().queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
        json items = json::array();
        for (const json &quotation : std::as_const(m_quotations)) {
            if (search.isEmpty() || textOf(quotation, "quotation_number").contains(search, Qt::CaseInsensitive) ||
                textOf(quotation, "customer_name").contains(search, Qt::CaseInsensitive))
                items.push_back(quotation);
            // Checked after the push, so the answer holds at most 100 quotations. The "limit" and
            // "offset" in the answer are fixed to match; the request's own paging values are not
            // read.
            if (items.size() >= 100)
                break;
        }
        return FakeAnswer::json(200, json{{"items", items}, {"limit", 100}, {"offset", 0}});
    });
}

// The tail is given without its slash: leadPath(7, "followups") gives
// "api/v1/crm/leads/7/followups", and an empty tail gives the lead's own path.
QString FakeServerCrmDetail::leadPath(qint64 leadId, const QString &tail)
{
    return QStringLiteral("api/v1/crm/leads/%1").arg(leadId) + (tail.isEmpty() ? QString() : QLatin1Char('/') + tail);
}

QString FakeServerCrmDetail::followupCompletePath(qint64 followupId)
{
    return QStringLiteral("api/v1/crm/followups/%1/complete").arg(followupId);
}

QString FakeServerCrmDetail::siteVisitPath(qint64 visitId)
{
    return QStringLiteral("api/v1/crm/site-visits/%1").arg(visitId);
}

QString FakeServerCrmDetail::quotationsPath(qint64 quotationId)
{
    return quotationId > 0 ? QStringLiteral("api/v1/quotations/%1").arg(quotationId)
                           : QStringLiteral("api/v1/quotations");
}

void FakeServerCrmDetail::setDetail(json detail)
{
    const qint64 leadId = detail["lead"]["id"].get<qint64>();
    // Ids are filled in before the detail is stored, so that the stored copy, the routes below and
    // later lookups agree on them. An id the caller supplied is kept and does not move m_nextId.
    for (const char *list : {"followups", "site_visits"}) {
        if (!detail.contains(list) || !detail[list].is_array())
            continue;
        for (json &item : detail[list]) {
            if (item.is_object() && !item.contains("id"))
                item["id"] = m_nextId++;
        }
    }
    // Must be read before the next line, which inserts the lead and would make it look known every
    // time.
    const bool known = m_details.contains(leadId);
    m_details[leadId] = detail;
    for (const char *list : {"followups", "site_visits"}) {
        if (!detail.contains(list) || !detail[list].is_array())
            continue;
        for (const json &item : detail[list]) {
            // The const lookup of "id" needs the key to exist, which the first loop ensures for
            // each object. Entries whose id is not an integer stay in the detail but get no route.
            if (!item.is_object() || !item["id"].is_number_integer())
                continue;
            if (QLatin1String(list) == QLatin1String("followups"))
                serveFollowup(leadId, item["id"].get<qint64>());
            else
                serveSiteVisit(leadId, item["id"].get<qint64>());
        }
    }
    // The lead's own routes are added once. Their handlers read m_details at request time, so they
    // already serve a detail that replaces an earlier one; just the entries' routes above depend
    // on its content.
    if (known)
        return;
    m_server.answerWith("GET", leadPath(leadId),
                        [this, leadId](const FakeRequest &) { return FakeAnswer::json(200, m_details[leadId]); });
    m_server.answerWith("POST", leadPath(leadId, QStringLiteral("followups")),
                        [this, leadId](const FakeRequest &request) { return addEntry(leadId, "followups", request); });
    // The route spells it "site-visits" while the detail's key is "site_visits"; addEntry needs
    // the key.
    m_server.answerWith(
        "POST", leadPath(leadId, QStringLiteral("site-visits")),
        [this, leadId](const FakeRequest &request) { return addEntry(leadId, "site_visits", request); });
    m_server.answerWith("POST", leadPath(leadId, QStringLiteral("quotation-link")),
                        [this, leadId](const FakeRequest &request) {
                            const json body = request.json();
                            // A body without "quotation_id" searches for id 0.
                            const qint64 quotationId = body.value("quotation_id", json(0)).get<qint64>();
                            for (const json &quotation : std::as_const(m_quotations)) {
                                if (quotation["id"].get<qint64>() != quotationId)
                                    continue;
                                // Stores a copy, so the lead's detail keeps the quotation as it
                                // was when it was linked.
                                m_details[leadId]["quotation"] = quotation;
                                return FakeAnswer::json(200, json{{"lead_id", leadId},
                                                                  {"quotation_id", quotationId},
                                                                  {"quotation_number", quotation["quotation_number"]}});
                            }
                            return FakeAnswer::detail(404, "Quotation not found");
                        });
}

void FakeServerCrmDetail::addQuotation(const json &quotation, const json &items)
{
    const qint64 id = quotation["id"].get<qint64>();
    m_quotations.append(quotation);
    m_lines[id] = items;
    // For such an id quotationsPath gives the path of the list, so a handler added here would land
    // on the list's route.
    if (id < 1)
        return; // listed only: no route of its own
    m_server.answerWith("GET", quotationsPath(id), [this, id](const FakeRequest &) {
        for (const json &stored : std::as_const(m_quotations)) {
            if (stored["id"].get<qint64>() == id)
                return FakeAnswer::json(200, json{{"quotation", stored}, {"items", m_lines[id]}});
        }
        return FakeAnswer::detail(404, "Quotation not found");
    });
}

// Finds a follow-up or visit by its id and returns a pointer into m_details, or null when the
// lead, the list or the id is absent. Use the pointer at once: adding to or erasing from the list,
// or replacing the detail, can leave it dangling.
json *FakeServerCrmDetail::entry(qint64 leadId, const char *list, qint64 id)
{
    json &detail = m_details[leadId];
    if (!detail.contains(list) || !detail[list].is_array())
        return nullptr;
    for (json &item : detail[list]) {
        if (item.is_object() && item["id"] == id)
            return &item;
    }
    return nullptr;
}

FakeAnswer FakeServerCrmDetail::addEntry(qint64 leadId, const char *list, const FakeRequest &request)
{
    json item = request.json();
    const qint64 id = m_nextId++;
    // Set after the body is read, so the server's id, lead id and, for a follow-up, "Pending" win
    // over values the client sent.
    item["id"] = id;
    item["lead_id"] = leadId;
    if (QLatin1String(list) == QLatin1String("followups"))
        item["status"] = "Pending";
    json &detail = m_details[leadId];
    // A detail may have been stored without this list, or with null in its place; it must be an
    // array before push_back.
    if (!detail.contains(list) || !detail[list].is_array())
        detail[list] = json::array();
    detail[list].push_back(item);
    if (QLatin1String(list) == QLatin1String("followups"))
        serveFollowup(leadId, id);
    else
        serveSiteVisit(leadId, id);
    return FakeAnswer::json(201, json{{"id", id}, {"lead_id", leadId}});
}

void FakeServerCrmDetail::serveFollowup(qint64 leadId, qint64 followupId)
{
    m_server.answerWith(
        "PATCH", followupCompletePath(followupId), [this, leadId, followupId](const FakeRequest &request) {
            // Looked up per request because setDetail may have replaced the detail since the route
            // was added; a follow-up that is gone gives 404.
            json *followup = entry(leadId, "followups", followupId);
            if (!followup)
                return FakeAnswer::detail(404, "Follow-up not found");
            const json body = request.json();
            (*followup)["status"] = "Completed";
            (*followup)["completion_note"] = body.value("completion_note", json(""));
            // "set" copies "next_follow_up_date" to the lead's "next_follow_up" and "clear"
            // empties it. With another action, or none, the lead keeps its reminder.
            if (body.value("reminder_action", json("")) == "set")
                m_details[leadId]["lead"]["next_follow_up"] = body.value("next_follow_up_date", json(""));
            else if (body.value("reminder_action", json("")) == "clear")
                m_details[leadId]["lead"]["next_follow_up"] = "";
            return FakeAnswer::json(200, json{{"id", followupId}, {"lead_id", leadId}});
        });
}

void FakeServerCrmDetail::serveSiteVisit(qint64 leadId, qint64 visitId)
{
    m_server.answerWith("PATCH", siteVisitPath(visitId), [this, leadId, visitId](const FakeRequest &request) {
        json *visit = entry(leadId, "site_visits", visitId);
        if (!visit)
            return FakeAnswer::detail(404, "Site visit not found");
        const json changes = request.json();
        // A merge: keys absent from the body keep their stored values.
        for (const auto &[key, value] : changes.items())
            (*visit)[key] = value;
        return FakeAnswer::json(200, json{{"id", visitId}, {"lead_id", leadId}});
    });
    m_server.answerWith("DELETE", siteVisitPath(visitId), [this, leadId, visitId](const FakeRequest &) {
        json &visits = m_details[leadId]["site_visits"];
        for (auto it = visits.begin(); it != visits.end(); ++it) {
            if ((*it)["id"] == visitId) {
                // The erase invalidates the iterator, so the handler returns straight away. The
                // route remains, and a second DELETE for the same visit ends in the 404 below.
                visits.erase(it);
                return FakeAnswer::json(200, json{{"deleted", true}});
            }
        }
        return FakeAnswer::detail(404, "Site visit not found");
    });
}

} // namespace erp::test
