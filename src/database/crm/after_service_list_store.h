#pragma once

#include "database/sqlite/database.h"

#include <QDate>

namespace erp {

// The After Service Call list a page at a time, narrowed in SQL by its
// filter and search. A lead's due date is its earliest pending reminder's
// "yyyy-MM-dd" text, compared as text with today: "Today" due today,
// "Overdue" due before, "Upcoming" due after (an empty due date in none of
// the three), "Completed" no pending reminder or the status "COMPLETED";
// "All" every lead, cancelled ones too. The search matches the stored ASC
// number, customer, mobile, job card, invoice, category and product.
class AfterServiceListStore {
public:
    static inline const QString kAll = QStringLiteral("All");
    static inline const QString kToday = QStringLiteral("Today");
    static inline const QString kOverdue = QStringLiteral("Overdue");
    static inline const QString kUpcoming = QStringLiteral("Upcoming");
    static inline const QString kCompleted = QStringLiteral("Completed");

    explicit AfterServiceListStore(Database &database) : m_database(database) {}

    // Rows as `AfterServiceStore::getAfterServiceLeads` gives them; due date
    // first (leads without one last), newest first within a date; the
    // "Completed" filter and every search newest first, so a keystroke never
    // sorts every match by its reminders.
    Rows getAfterServiceLeadPage(const QString &filter, const QString &search, const QDate &today, qint64 limit,
                                 qint64 offset);
    // Every lead, whatever the filter and search (the "All" card).
    qint64 countAfterServiceLeads();

private:
    static QList<qint64> filteredIds(const SqlReader &reader, const QString &filter, const QString &today, qint64 limit,
                                     qint64 offset);
    static QList<qint64> searchedIds(const SqlReader &reader, const QString &filter, const QString &query,
                                     const QString &today, qint64 limit, qint64 offset);

    Database &m_database;
};

} // namespace erp
