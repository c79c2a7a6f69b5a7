#include "database/sqlite/trigram_search_index.h"

#include "utils/erp_error.h"

#include <QStringList>

namespace erp {

namespace {

// A trigram can only narrow needles of three characters or more.
constexpr qsizetype kTrigram = 3;
// The index's own setting when the file names none, and the pages a held
// batch merges.
constexpr int kAutomerge = 4;
constexpr int kHeldMergePages = 8;

} // namespace

const char *const TrigramSearchIndex::kHolds = "search_index_holds";

TrigramSearchIndex::TrigramSearchIndex(const char *table, const char *source, std::vector<const char *> columns)
    : m_table(table), m_source(source), m_columns(std::move(columns))
{}

bool TrigramSearchIndex::exists(const SqlReader &db) const
{
    // Asked of the file itself: a reading connection does not see another
    // connection's schema changes in its kept answers.
    return !db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {QString::fromLatin1(m_table)})
                .isEmpty();
}

QString TrigramSearchIndex::indexColumns() const
{
    QStringList names;
    for (const char *column : m_columns)
        names.append(QString::fromLatin1(column));
    names.append(QStringLiteral("wide"));
    return names.join(QStringLiteral(", "));
}

QString TrigramSearchIndex::valuesOf(const QString &row) const
{
    QStringList values;
    QStringList joined;
    QStringList blobs;
    for (const char *column : m_columns) {
        const QString value = QStringLiteral("%1.%2").arg(row, QLatin1String(column));
        values.append(value);
        joined.append(QStringLiteral("ifnull(%1, '')").arg(value));
        blobs.append(QStringLiteral("typeof(%1) = 'blob'").arg(value));
    }
    values.append(QStringLiteral("CASE WHEN (%1) GLOB '*[^ -~]*' OR %2 THEN 'wide' ELSE '' END")
                      .arg(joined.join(QStringLiteral(" || ")), blobs.join(QStringLiteral(" OR "))));
    return values.join(QStringLiteral(", "));
}

QString TrigramSearchIndex::queueTable() const
{
    return QString::fromLatin1(m_table) + QStringLiteral("_queued");
}

void TrigramSearchIndex::hold(SqlExecutor &db) const
{
    // The writer's kept answer (its own schema changes clear it):
    // sqlite_master has no index by name, and every download batch asks.
    if (!db.tableExists(queueTable()))
        return;
    db.execute(QStringLiteral("INSERT OR IGNORE INTO %1(name) VALUES (?)").arg(QLatin1String(kHolds)),
               {QString::fromLatin1(m_table)});
}

void TrigramSearchIndex::writeHeld(SqlExecutor &db) const
{
    const QString queue = queueTable();
    if (!db.tableExists(queue))
        return;
    const QString table = QString::fromLatin1(m_table);
    db.execute(QStringLiteral("DELETE FROM %1 WHERE name = ?").arg(QLatin1String(kHolds)), {table});
    if (db.rawQuery(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(queue)).isEmpty())
        return;
    // Written, the index merges its segments by itself: after every 64
    // pages written, a step of 64 pages for each of its levels, which on a
    // large index takes longer than the whole batch. Held writes merge in a
    // small step each batch instead, and the setting is back before the
    // commit, so other writers merge as they always have.
    const QString command = QStringLiteral("INSERT INTO %1(%1, rank) VALUES (?, ?)").arg(table);
    const QVariant automerge = db.scalar(QStringLiteral("SELECT v FROM %1_config WHERE k = 'automerge'").arg(table));
    db.execute(command, {QStringLiteral("automerge"), 0});
    // Whatever each queued id held before goes, and the row as it stands
    // now (if any) comes back: one statement each, so one segment.
    db.execute(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT id FROM %2)").arg(table, queue));
    db.execute(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT id, %3 FROM %4 AS src WHERE id IN (SELECT id FROM %5)")
                   .arg(table, indexColumns(), valuesOf(QStringLiteral("src")), QString::fromLatin1(m_source), queue));
    db.execute(QStringLiteral("DELETE FROM %1").arg(queue));
    // A savepoint makes the index write its pending rows now, while it
    // does not merge.
    db.execute(QStringLiteral("SAVEPOINT search_index_write"));
    db.execute(QStringLiteral("RELEASE search_index_write"));
    db.execute(command, {QStringLiteral("merge"), kHeldMergePages});
    db.execute(command, {QStringLiteral("automerge"), automerge.isNull() ? QVariant(kAutomerge) : automerge});
}

std::optional<QString> TrigramSearchIndex::matchFor(const QString &needle)
{
    if (needle.size() < kTrigram)
        return std::nullopt;
    for (const QChar c : needle) {
        // Printable ASCII without the space: a space may join two texts.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return std::nullopt;
    }
    QString phrase = needle;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + phrase + QStringLiteral("\" OR wide : \"wide\"");
}

std::optional<QString> TrigramSearchIndex::narrowingMatch(const SqlReader &db, const QString &needle, int most) const
{
    const std::optional<QString> match = matchFor(needle);
    if (!match)
        return std::nullopt;
    // A needle most rows hold narrows little, and fetching that many
    // candidates by id costs more than the plain scan: a bounded look at
    // how many there are decides.
    try {
        if (!exists(db))
            return std::nullopt;
        const qint64 candidates =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM %1 WHERE %1 MATCH ? LIMIT %2)")
                          .arg(QLatin1String(m_table))
                          .arg(most),
                      {*match})
                .toLongLong();
        if (candidates >= most)
            return std::nullopt;
    } catch (const DatabaseError &failure) {
        // Gone since the caller looked, or damaged.
        qWarning("Search index %s unreadable, searching every row: %s", m_table, failure.what());
        return std::nullopt;
    }
    return match;
}

} // namespace erp
