#pragma once

#include "database/sqlite/sql_reader.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace erp {

// What the job card workspace asks for: the search text, the category, the
// workflow stage and the creation-date window, with the moment "Today" and
// the other windows are taken at.
struct ServiceJobCardListQuery {
    QString search;
    QString category = QStringLiteral("All");
    QString workflow = QStringLiteral("Pending");
    QString dateFilter = QStringLiteral("All");
    QDateTime now;
};

// The stage figures over the rows that the search, category and date let
// through (the workflow filter aside), and how many of them the workflow
// filter keeps.
struct ServiceJobCardStageCounts {
    int workInProcess = 0;
    int waiting = 0;
    int ready = 0;
    int delivery = 0;
    // Exact stored texts, so " Waiting for Parts" counts as waiting but not here.
    int waitingApproval = 0;
    int waitingParts = 0;
    int waitingWarranty = 0;
    int listed = 0;

    bool operator==(const ServiceJobCardStageCounts &) const = default;
    ServiceJobCardStageCounts &operator+=(const ServiceJobCardStageCounts &other);
};

// One reading of the list: the stage figures and the ids of the rows the
// workflow filter keeps, newest first, from the same scan.
struct ServiceJobCardListing {
    ServiceJobCardStageCounts counts;
    QList<qint64> ids;

    // Adds the listing of a slice of lower ids.
    ServiceJobCardListing &operator+=(const ServiceJobCardListing &lower);
};

// The job card list and its figures. Status groups come from
// ServiceJobCardFilterRules, dates from IsoDate and case folding from
// QString, called from SQL, so the list and the figures mean exactly what the
// rules mean: canonical status, exact category, the seven-column substring
// search, created_at read leniently as local time, half-open windows. One
// scan of (id, status) answers both; the rows themselves are read a page at a
// time by id.
class ServiceJobCardListStore {
public:
    explicit ServiceJobCardListStore(const SqlReader &database);

    ServiceJobCardListing getServiceJobCardListing(const ServiceJobCardListQuery &query) const;
    // The listing of the job cards with ids in [fromId, toId]: a screen reads
    // a long list in slices, newest first, and adds them up.
    ServiceJobCardListing getServiceJobCardListing(const ServiceJobCardListQuery &query, qint64 fromId,
                                                   qint64 toId) const;
    // The largest job card id (0 for none): where the slices start.
    qint64 maxJobCardId() const;
    // Whole service_job_cards rows of these ids, in the order given; ids
    // whose row is gone are left out.
    Rows getServiceJobCardsByIds(const QList<qint64> &ids) const;
    // One page of the listing's rows.
    Rows getServiceJobCardPage(const ServiceJobCardListQuery &query, int offset, int limit) const;

private:
    struct Where {
        QString sql;
        QVariantList args;
    };
    Where baseFilter(const ServiceJobCardListQuery &query) const;
    ServiceJobCardListing listing(const ServiceJobCardListQuery &query, const QString &range,
                                  const QVariantList &rangeArgs) const;
    // The index query for this lower-cased, trimmed search when the index
    // both can and should narrow it.
    std::optional<QString> indexMatch(const QString &search) const;

    const SqlReader &m_database;
    bool m_indexed = false;
    // The index's answer for the last search asked: the slices of one
    // listing ask it once.
    mutable QString m_matchedSearch;
    mutable std::optional<QString> m_match;
    mutable bool m_matchKnown = false;
};

} // namespace erp
