#pragma once

#include "support/fake_answer.h"

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp::test {

class FakeCompanyServer;
struct FakeRequest;

// A CRM lead's detail on the fake company server, scripted as the real
// server keeps it: GET "api/v1/crm/leads/<id>" answers the stored detail
// ("lead", "locked", the four lists, "quotation"); a new follow-up or site
// visit is stored under the next id and answered 201 with its id and lead
// id; a completion marks the follow-up "Completed" with its note; a visit's
// PATCH takes the body over the visit, its DELETE removes it; a quotation
// link stores the quotation in the detail. GET "api/v1/quotations" lists the
// stored quotations ("search" in number and customer) and
// "api/v1/quotations/<id>" answers one with its lines. Answers queued with
// answerOnce on a route still come first.
class FakeServerCrmDetail {
public:
    explicit FakeServerCrmDetail(FakeCompanyServer &server);

    // Stores the detail answer of a lead (its "lead" must carry the "id");
    // follow-ups and visits without an id get the next one.
    void setDetail(nlohmann::ordered_json detail);
    const nlohmann::ordered_json &detail(qint64 leadId) const { return m_details[leadId]; }
    // Stores a quotation (with "id") and its lines.
    void addQuotation(const nlohmann::ordered_json &quotation,
                      const nlohmann::ordered_json &items = nlohmann::ordered_json::array());

    static QString leadPath(qint64 leadId, const QString &tail = QString());
    static QString followupCompletePath(qint64 followupId);
    static QString siteVisitPath(qint64 visitId);
    static QString quotationsPath(qint64 quotationId = 0);

private:
    void serveFollowup(qint64 leadId, qint64 followupId);
    void serveSiteVisit(qint64 leadId, qint64 visitId);
    FakeAnswer addEntry(qint64 leadId, const char *list, const FakeRequest &request);
    nlohmann::ordered_json *entry(qint64 leadId, const char *list, qint64 id);

    FakeCompanyServer &m_server;
    mutable QHash<qint64, nlohmann::ordered_json> m_details;
    QList<nlohmann::ordered_json> m_quotations;
    QHash<qint64, nlohmann::ordered_json> m_lines;
    qint64 m_nextId = 1000;
};

} // namespace erp::test
