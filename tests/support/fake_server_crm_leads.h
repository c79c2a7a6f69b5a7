#pragma once

#include "support/fake_answer.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp::test {

class FakeCompanyServer;
struct FakeRequest;

// The CRM lead routes of the fake company server, scripted over a list of
// leads as the real server keeps them: GET "api/v1/crm/leads" pages the list
// ("search" in number, name, mobile and requirement; "status", "priority"
// and "temperature" exact; "limit", "offset"), POST stores a new lead under
// the next id and answers 201 with it, PATCH "api/v1/crm/leads/<id>" takes
// the body over the stored lead and echoes its id. Answers queued with
// answerOnce on a route still come first.
class FakeServerCrmLeads {
public:
    explicit FakeServerCrmLeads(FakeCompanyServer &server);

    // Stores a lead (numbered "LEAD-<id>" and given the next id when it has
    // none); answers its id.
    qint64 add(nlohmann::ordered_json lead);
    const QList<nlohmann::ordered_json> &leads() const { return m_leads; }
    static QString path(qint64 id = 0);

private:
    FakeAnswer page(const FakeRequest &request) const;
    FakeAnswer create(const FakeRequest &request);
    FakeAnswer update(qint64 id, const FakeRequest &request);

    FakeCompanyServer &m_server;
    QList<nlohmann::ordered_json> m_leads;
    qint64 m_nextId = 1;
};

} // namespace erp::test
