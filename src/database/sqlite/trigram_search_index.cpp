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
