#pragma once

#include "database/sqlite/sql_executor.h"

#include <QDate>
#include <QString>

#include <optional>

namespace erp {

// What narrows the lead list: the search box and the three filters, as the
// user set them.
struct CrmLeadFilter {
    QString search;
    QString status = QStringLiteral("All");
    QString priority = QStringLiteral("All");
    QString followup = QStringLiteral("All");

    bool isClear() const;
};

// The chip counts and the dashboard figures, over every lead whatever the
// filters.
struct CrmLeadSummary {
    qint64 total = 0;
    qint64 pending = 0;
    qint64 won = 0;
    qint64 lost = 0;
    qint64 newLeads = 0;
    qint64 followUp = 0;
    qint64 siteVisit = 0;
    qint64 quotationSent = 0;
    qint64 overdue = 0;
    qint64 dueToday = 0;
    qint64 tomorrow = 0;
    qint64 thisWeek = 0;
    qint64 thisMonth = 0;
    qint64 urgent = 0;
    qint64 high = 0;
    qint64 normal = 0;
    qint64 low = 0;
    double expectedSales = 0;
    double pipeline = 0;
    double quotationValue = 0;
    double wonValue = 0;
    double lostValue = 0;
};

// The lead workspace's reads on a branch with tens of thousands of leads: a
// page of the leads that pass the filters (newest first), and the figures,
// without loading every lead. Status and priority compare the stored text
// exactly, "Pending" means an open lead, the reminder filters and the
// expected value follow the CRM rules, which run inside the queries as SQL
// functions so that the list and the rules cannot drift apart.
class CrmLeadListStore {
public:
    explicit CrmLeadListStore(const SqlReader &database);

    // Rows of `crm_leads`, newest id first; `limit` below 0 gives all.
    Rows leads(const CrmLeadFilter &filter, const QDate &today, qint64 offset = 0, qint64 limit = -1) const;
    CrmLeadSummary summary(const QDate &today) const;
    // Customers whose name or mobile contains the text (trimmed, any case),
    // newest first, at most `limit`; none for fewer than two characters.
    Rows customerSuggestions(const QString &text, int limit = 20) const;
    // One customer's id, name and mobile; none when the id is unknown.
    std::optional<Row> customer(qint64 id) const;

    // The expected value as the CRM screens read it (a number as stored, a
    // text parsed as a decimal, anything else 0), as an SQL expression.
    static QString expectedValueSql();

private:
    const SqlReader &m_database;
};

} // namespace erp
