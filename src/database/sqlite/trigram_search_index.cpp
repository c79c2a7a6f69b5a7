#include "database/sqlite/trigram_search_index.h"

#include "utils/erp_error.h"

#include <QStringList>

namespace erp {

namespace {

// A trigram can only narrow needles of three characters or more.
constexpr qsizetype kTrigram = 3;

bool tableExists(const SqlReader &db, const QString &name)
{
    return !db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {name}).isEmpty();
}

} // namespace

TrigramSearchIndex::TrigramSearchIndex(const char *table, const char *source, std::vector<const char *> columns)
    : m_table(table), m_source(source), m_columns(std::move(columns))
{}

bool TrigramSearchIndex::exists(const SqlReader &db) const
{
    return tableExists(db, QString::fromLatin1(m_table));
}

void TrigramSearchIndex::ensureSchema(SqlExecutor &db) const
{
    const QString table = QString::fromLatin1(m_table);
    const QString source = QString::fromLatin1(m_source);
    if (!tableExists(db, source))
        return;
    QStringList names;
    for (const char *column : m_columns)
        names.append(QString::fromLatin1(column));
    const QString watched = names.join(QStringLiteral(", "));
    const QString columns = watched + QStringLiteral(", wide");
    // The values of one row as the index stores them; `wide` is set when any
    // text holds a character outside printable ASCII (or is a blob), where
    // the exact search's folding and the tokenizer's may differ.
    const auto valuesOf = [&](const QString &row) {
        QStringList values;
        QStringList joined;
        QStringList blobs;
        for (const QString &column : std::as_const(names)) {
            const QString value = QStringLiteral("%1.%2").arg(row, column);
            values.append(value);
            joined.append(QStringLiteral("ifnull(%1, '')").arg(value));
            blobs.append(QStringLiteral("typeof(%1) = 'blob'").arg(value));
        }
        values.append(QStringLiteral("CASE WHEN (%1) GLOB '*[^ -~]*' OR %2 THEN 'wide' ELSE '' END")
                          .arg(joined.join(QStringLiteral(" || ")), blobs.join(QStringLiteral(" OR "))));
        return values.join(QStringLiteral(", "));
    };
    if (!tableExists(db, table)) {
        db.execute(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, tokenize = 'trigram')").arg(table, columns));
        db.execute(QStringLiteral("INSERT INTO %1(rowid, %2) SELECT id, %3 FROM %4 AS src")
                       .arg(table, columns, valuesOf(QStringLiteral("src")), source));
    }
    // The insert clears the id first: INSERT OR REPLACE removes the old row
    // without firing the delete trigger.
    const QString fill = QStringLiteral("DELETE FROM %1 WHERE rowid = new.id; "
                                        "INSERT INTO %1(rowid, %2) VALUES (new.id, %3); ")
                             .arg(table, columns, valuesOf(QStringLiteral("new")));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_after_insert AFTER INSERT ON %2 BEGIN %3END")
                   .arg(table, source, fill));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_after_update AFTER UPDATE OF id, %2 "
                              "ON %3 BEGIN DELETE FROM %1 WHERE rowid = old.id; %4END")
                   .arg(table, watched, source, fill));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_after_delete AFTER DELETE ON %2 "
                              "BEGIN DELETE FROM %1 WHERE rowid = old.id; END")
                   .arg(table, source));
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
