#include "database/sync/sync_review_list.h"

#include "database/sqlite/sql_reader.h"

#include <array>

namespace erp {

namespace {

constexpr const char *kReviewIndex = "idx_offline_sync_review";

struct Source {
    const char *table;
    // Each part reads at most `limit` rows in list order through an index
    // (the queue's partial review index), so a queue sent wholly to review
    // is never sorted in full.
    const char *select;
};

constexpr std::array<Source, 4> kSources = {{
    {"offline_sync_queue", "SELECT entity, local_id AS id, message, 0 AS kind FROM offline_sync_queue "
                           "WHERE status IN ('review', 'conflict') ORDER BY entity, local_id LIMIT ?"},
    {"offline_download_issues",
     "SELECT entity, server_id AS id, message, 1 AS kind FROM offline_download_issues ORDER BY entity, server_id "
     "LIMIT ?"},
    {"return_sync_messages",
     "SELECT entity, local_id AS id, message, 2 AS kind FROM return_sync_messages ORDER BY entity, local_id LIMIT ?"},
    {"return_download_issues", "SELECT kind AS entity, server_id AS id, message, 1 AS kind FROM return_download_issues "
                               "ORDER BY kind, server_id LIMIT ?"},
}};

SyncReviewSource sourceOf(qint64 kind)
{
    switch (kind) {
    case 1:
        return SyncReviewSource::Download;
    case 2:
        return SyncReviewSource::ReturnMessage;
    default:
        return SyncReviewSource::Outbox;
    }
}

} // namespace

QList<SyncReviewRow> SyncReviewList::reviews(int limit) const
{
    QStringList parts;
    QVariantList args;
    for (const Source &source : kSources) {
        const QString table = QString::fromLatin1(source.table);
        if (!m_db.tableExists(table))
            continue;
        QString select = QString::fromLatin1(source.select);
        // The planner would rather take the status index and sort every row
        // in review; the partial index hands them over already in order.
        if (table == QLatin1String("offline_sync_queue") &&
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                        {QString::fromLatin1(kReviewIndex)})
                    .toLongLong() > 0)
            select.replace(
                QStringLiteral("FROM offline_sync_queue "),
                QStringLiteral("FROM offline_sync_queue INDEXED BY %1 ").arg(QString::fromLatin1(kReviewIndex)));
        parts << QStringLiteral("SELECT * FROM (%1)").arg(select);
        args << limit;
    }
    QList<SyncReviewRow> rows;
    if (parts.isEmpty())
        return rows;
    const QString sql = parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY entity, id LIMIT ?");
    args << limit;
    for (const Row &row : m_db.rawQuery(sql, args)) {
        SyncReviewRow entry;
        entry.entity = row.value(QStringLiteral("entity")).toString();
        entry.id = row.value(QStringLiteral("id")).toLongLong();
        entry.message = row.value(QStringLiteral("message")).toString();
        entry.source = sourceOf(row.value(QStringLiteral("kind")).toLongLong());
        rows << entry;
    }
    return rows;
}

} // namespace erp
