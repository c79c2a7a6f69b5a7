/*
 * Keeps a list of CRM leads in memory and serves it through handlers on a FakeCompanyServer. The
 * constructor adds the list and create routes; add, which create also goes through, stores a lead
 * and adds the PATCH route for its id. All handlers work on m_leads through this, so the object
 * must stay alive and in place while the server can call them.
 */
#include "support/fake_server_crm_leads.h"

#include "support/fake_company_server.h"

namespace erp::test {

using json = nlohmann::ordered_json;

namespace {

QString textOf(const json &lead, const char *key)
{
    const auto found = lead.find(key);
    if (found == lead.end() || found->is_null())
        return {};
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

} // namespace

FakeServerCrmLeads::FakeServerCrmLeads(FakeCompanyServer &server) : m_server(server)
{
    m_server.answerWith("GET", path(), [this](const FakeRequest &request) { return page(request); });
    m_server.answerWith("POST", path(), [this](const FakeRequest &request) { return create(request); });
}

QString FakeServerCrmLeads::path(qint64 id)
{
    return id > 0 ? QStringLiteral("api/v1/crm/leads/%1").arg(id) : QStringLiteral("api/v1/crm/leads");
}

qint64 FakeServerCrmLeads::add(json lead)
{
    if (!lead.contains("id"))
        lead["id"] = m_nextId;
    const qint64 id = lead["id"].get<qint64>();
    // Keeps the next id above those in use: adding id 7 while the next is 3 makes it 8, and adding
    // id 2 then leaves it at 8.
    m_nextId = std::max(m_nextId, id + 1);
    if (!lead.contains("lead_number"))
        lead["lead_number"] = QStringLiteral("LEAD-%1").arg(id, 5, 10, QLatin1Char('0')).toStdString();
    m_leads.append(lead);
    // The handler keeps the id and not a reference, since a later append may move the leads in
    // memory.
    m_server.answerWith("PATCH", path(id), [this, id](const FakeRequest &request) { return update(id, request); });
    return id;
}

FakeAnswer FakeServerCrmLeads::page(const FakeRequest &request) const
{
    const QUrlQuery query = request.queryItems();
    const auto value = [&query](const char *key) {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    const QString search = value("search");
    // A missing or unreadable number becomes 0, so a request without "limit" gets an empty page.
    const int limit = value("limit").toInt();
    const int offset = value("offset").toInt();
    json items = json::array();
    int matched = 0;
    for (const json &lead : m_leads) {
        bool keep = true;
        for (const char *filter : {"status", "priority", "temperature"})
            keep = keep && (value(filter).isEmpty() || textOf(lead, filter) == value(filter));
        if (!search.isEmpty()) {
            bool found = false;
            for (const char *key : {"lead_number", "name", "mobile", "requirement"})
                found = found || textOf(lead, key).contains(search, Qt::CaseInsensitive);
            keep = keep && found;
        }
        // Only leads that pass the filters count towards the offset, because the increment is
        // skipped when keep is false. With offset 2, the first two matches are passed over and the
        // third is the first on the page.
        if (!keep || matched++ < offset)
            continue;
        if (static_cast<int>(items.size()) >= limit)
            break;
        items.push_back(lead);
    }
    return FakeAnswer::json(200, json{{"items", items}, {"limit", limit}, {"offset", offset}});
}

FakeAnswer FakeServerCrmLeads::create(const FakeRequest &request)
{
    json lead = request.json();
    // Drops an id sent by the client, so that add gives the next one. add completes its own copy,
    // which is why the answer is read back from m_leads.
    lead.erase("id");
    add(lead);
    return FakeAnswer::json(201, m_leads.last());
}

FakeAnswer FakeServerCrmLeads::update(qint64 id, const FakeRequest &request)
{
    const json changes = request.json();
    for (json &lead : m_leads) {
        if (lead["id"].get<qint64>() != id)
            continue;
        for (const auto &[key, value] : changes.items())
            lead[key] = value;
        return FakeAnswer::json(200, lead);
    }
    return FakeAnswer::detail(404, "CRM lead not found");
}

} // namespace erp::test
