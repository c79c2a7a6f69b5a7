#include "database/sqlite/page_check.h"

#include "database/sqlite/btree_page_walk.h"
#include "database/sqlite/database.h"
#include "database/sqlite/read_pool.h"
#include "database/sqlite/statement.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace erp {

namespace {

// The page that holds SQLite's lock bytes is never used for data.
constexpr qint64 kPendingByte = 0x40000000;
std::unique_ptr<Database> openForCheck(const QString &path)
{
    std::unique_ptr<Database> db = Database::open(path, Database::OpenMode::OneThreadReadOnly);
    // Each page is read once: SQLite's small default cache is enough. The
    // file is read, never mapped: a mapping makes every page it touches
    // resident in this process, the whole file once per checking connection.
    db->scalar(QStringLiteral("PRAGMA cache_size = -2000"));
    db->scalar(QStringLiteral("PRAGMA mmap_size = 0"));
    return db;
}

QString firstLine(const QVariant &answer)
{
    return answer.isValid() ? answer.toString() : QString();
}

quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return quint32(quint8(bytes.at(at + i))); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The work shared by the threads: item 0 is the walk over every page, the
// others are the tables, largest first.
struct Split {
    QString path;
    QStringList tables;

    std::mutex mutex;
    std::condition_variable idle;
    qsizetype next = 0;
    int busy = 0;
    bool closed = false;
    bool doubt = false;

    qsizetype items() const { return tables.size() + 1; }
};

// The free list's pages as the file holds them (its trunk pages, each naming
// the next and its leaves), each marked once; false on anything out of place.
bool markFreePages(const QString &path, qint64 pageSize, qint64 freePages, std::vector<bool> &used)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || qint64(bigEndian32(header, 36)) != freePages)
        return false;
    const auto mark = [&](qint64 page) {
        if (page < 1 || page >= qint64(used.size()) || used[size_t(page)])
            return false;
        used[size_t(page)] = true;
        return true;
    };
    qint64 marked = 0;
    for (qint64 trunk = bigEndian32(header, 32); trunk != 0;) {
        if (!mark(trunk) || !file.seek((trunk - 1) * pageSize))
            return false;
        const QByteArray page = file.read(pageSize);
        if (page.size() != pageSize)
            return false;
        const qint64 leaves = bigEndian32(page, 4);
        if (leaves > pageSize / 4 - 2)
            return false;
        for (qint64 leaf = 0; leaf < leaves; ++leaf) {
            if (!mark(bigEndian32(page, 8 + 4 * leaf)))
                return false;
        }
        marked += 1 + leaves;
        if (marked > freePages)
            return false;
        trunk = bigEndian32(page, 0);
    }
    return marked == freePages;
}

// Every page of the file belongs to exactly one b-tree or to the free list
// (or is the lock-byte page): the part of the whole-file check that the
// checks of single tables leave out.
bool eachPageUsedOnce(Database &db, const QString &path)
{
    const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 freePages = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
    if (pages < 1 || pageSize < 512)
        return false;
    std::vector<bool> used;
    const QFileInfo log(path + QStringLiteral("-wal"));
    if (!log.exists() || log.size() == 0) {
        // The file holds every page: its trees are walked from its bytes, a
        // page two trees share meeting the walk twice.
        QList<qint64> roots{1};
        for (const Row &row : db.rawQuery(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE rootpage > 1")))
            roots.append(row.value(QStringLiteral("rootpage")).toLongLong());
        std::optional<std::vector<bool>> walked = BtreePageWalk::pagesOf(path, roots);
        if (!walked || qint64(walked->size()) != pages + 1)
            return false;
        used = std::move(*walked);
    } else {
        // Every page of every b-tree as SQLite sees it through the log, its
        // overflow pages included; a page two trees share comes twice.
        used.assign(size_t(pages) + 1, false);
        Statement walk(db, QStringLiteral("SELECT pageno FROM dbstat"));
        while (walk.next()) {
            const qint64 page = walk.integer(0).value_or(0);
            if (page < 1 || page > pages || used[size_t(page)])
                return false;
            used[size_t(page)] = true;
        }
    }
    const qint64 lockPage = kPendingByte / pageSize + 1;
    if (lockPage <= pages) {
        if (used[size_t(lockPage)])
            return false;
        used[size_t(lockPage)] = true;
    }
    if (freePages > 0 && !markFreePages(path, pageSize, freePages, used))
        return false;
    return std::all_of(used.begin() + 1, used.end(), [](bool page) { return page; });
}

bool tablePassed(Database &db, const QString &table)
{
    const QString report =
        firstLine(db.scalar(QStringLiteral("PRAGMA quick_check(%1)").arg(SqlReader::quoteIdentifier(table))));
    return report.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
}

// Takes items until none is left, the split is closed or something is in
// doubt. Each thread checks on a connection of its own.
void work(Split &split)
{
    std::unique_ptr<Database> db;
    for (;;) {
        qsizetype item = 0;
        {
            const std::lock_guard lock(split.mutex);
            if (split.closed || split.doubt || split.next >= split.items())
                return;
            item = split.next++;
            ++split.busy;
        }
        bool passed = false;
        try {
            if (!db)
                db = openForCheck(split.path);
            passed = item == 0 ? eachPageUsedOnce(*db, split.path) : tablePassed(*db, split.tables.at(item - 1));
        } catch (const std::exception &) {
            passed = false;
        }
        {
            const std::lock_guard lock(split.mutex);
            --split.busy;
            split.doubt = split.doubt || !passed;
        }
        split.idle.notify_all();
    }
}

// The tables to check, largest first by a cheap guess (rows times the
// b-trees each row is in); false for a file the split cannot judge: pages
// kept for vacuuming, no page walk in this SQLite, or a free list that the
// write-ahead log may have changed since the file was written.
bool plan(Split &split)
{
    const std::unique_ptr<Database> db = openForCheck(split.path);
    if (db->scalar(QStringLiteral("PRAGMA auto_vacuum")).toLongLong() != 0)
        return false;
    if (db->scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong() > 0) {
        const QFileInfo log(split.path + QStringLiteral("-wal"));
        if (log.exists() && log.size() > 0)
            return false;
    }
    db->scalar(QStringLiteral("SELECT pageno FROM dbstat LIMIT 1"));

    QHash<QString, int> trees;
    QStringList tables;
    for (const Row &row :
         db->rawQuery(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_schema WHERE rootpage > 0"))) {
        const QString table = row.value(QStringLiteral("tbl_name")).toString();
        ++trees[table];
        if (row.value(QStringLiteral("type")).toString() == QLatin1String("table"))
            tables.append(row.value(QStringLiteral("name")).toString());
    }
    std::vector<std::pair<double, QString>> sized;
    for (const QString &table : std::as_const(tables)) {
        double rows = 0;
        try {
            rows = db->scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(SqlReader::quoteIdentifier(table)))
                       .toDouble();
        } catch (const std::exception &) {
            // Without a rowid: counted as small.
        }
        sized.emplace_back((std::max(rows, 0.0) + 1.0) * trees.value(table, 1), table);
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[size, table] : sized)
        split.tables.append(table);
    // The schema's own table, with the free list's shape.
    split.tables.append(QStringLiteral("sqlite_schema"));
    return true;
}

} // namespace

QString PageCheck::quickOnOneConnection(const QString &path)
{
    return firstLine(openForCheck(path)->scalar(QStringLiteral("PRAGMA quick_check")));
}

QString PageCheck::quick(const QString &path)
{
    auto split = std::make_shared<Split>();
    split->path = path;
    bool usable = false;
    try {
        usable = plan(*split);
    } catch (const std::exception &) {
        usable = false;
    }
    if (!usable)
        return quickOnOneConnection(path);

    // The pool's other thread helps while it is free; the caller checks
    // too, so the check ends even when no pool thread ever comes to it.
    const std::shared_ptr<ReadPool> pool = ReadPool::shared(path);
    const ReadTicket helper = pool->submitOwn([split]() -> std::any {
        work(*split);
        return true;
    });
    work(*split);
    bool doubt = false;
    {
        std::unique_lock lock(split->mutex);
        split->closed = true;
        split->idle.wait(lock, [&] { return split->busy == 0; });
        doubt = split->doubt;
    }
    helper.cancel();
    return doubt ? quickOnOneConnection(path) : QStringLiteral("ok");
}

} // namespace erp
