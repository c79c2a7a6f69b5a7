/*
 * Keeps the GST lines of sales bills and purchases summed up per parent, so that reports need not
 * add up every stored line again. Writing a line leaves a mark for its parent in a pending table
 * through the SQL of markStatement(); settle() takes the marks and derives those parents anew,
 * while rebuild() derives everything. Readers ask readable() first, as kept rows hold good only
 * while no mark of their kind is waiting, and then fetch them through span() and lines().
 * differences() derives all rows into a temporary table and compares them with the kept ones.
 */
#include "database/gst/gst_figure_ledger.h"

#include "database/accounts/money_ledger_check.h"
#include "database/gst/gst_line_reader.h"
#include "database/gst/gst_typed_columns.h"
#include "database/sqlite/statement.h"
#include "models/gst/gst_filing_rules.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace erp {

// Several SQL texts below spell these two table names out, so a rename has to change them there as
// well.
const QString GstFigureLedger::kFigures = QStringLiteral("gst_bill_rate_figures");
const QString GstFigureLedger::kPending = QStringLiteral("gst_figures_pending");

namespace {

using LineTable = GstFigureLedger::LineTable;
// The temp prefix makes sure that the scratch table is meant and not a table of the same name in
// the file.
const QString kCheck = QStringLiteral("temp.gst_check_figures");

// The order is a contract: insertRows() binds its values in exactly this sequence, and
// differences() selects both sides with it.
const QString kColumns = QStringLiteral("kind, parent_id, first_line, hsn, rate, nil, lines, quantity, taxable, cgst, "
                                        "sgst, igst, total, product_name, unit");
// Must equal the number of names in kColumns. A full batch then binds 200 x 15 = 3000 values.
constexpr int kColumnCount = 15;
// Rows per INSERT: a few thousand parameters, well inside SQLite's limit.
constexpr qsizetype kBatch = 200;

// One kept row: its parent, its first stored line and the lines' sums.
struct FigureRow {
    qint64 parent = 0;
    // The lowest line id of the group. It completes the primary key, since one parent can have
    // several rows.
    qint64 firstLine = 0;
    bool nil = false;
    // Set for a line that must keep its own row; no later line is added to it. It lives in memory
    // only and is not stored.
    bool alone = false;
    // Starts as a copy of the first line, so code, rate, unit and product name are that line's,
    // while amounts and count grow.
    GstLine sum;
};

void insertRows(SqlExecutor &db, const QString &target, GstFigureLedger::Kind kind, const std::vector<FigureRow> &rows)
{
    // Fourteen times "?," and a closing "?" make one row of fifteen placeholders.
    const QString one = QLatin1Char('(') + QStringLiteral("?,").repeated(kColumnCount - 1) + QStringLiteral("?)");
    for (std::size_t start = 0; start < rows.size(); start += kBatch) {
        // 450 rows go out as 200, 200 and 50. Without rows the loop does not run, so no INSERT
        // with an empty VALUES list is built.
        const std::size_t end = std::min(rows.size(), start + std::size_t(kBatch));
        QStringList values;
        for (std::size_t i = start; i < end; ++i)
            values << one;
        Statement insert(
            db, QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(target, kColumns, values.join(QLatin1Char(','))));
        // Parameters count from 1 and run on through the whole batch: the second row starts at 16.
        int index = 1;
        for (std::size_t i = start; i < end; ++i) {
            const FigureRow &row = rows[i];
            const GstLine &sum = row.sum;
            insert.bind(index++, qint64(kind));
            insert.bind(index++, row.parent);
            insert.bind(index++, row.firstLine);
            insert.bind(index++, QVariant(sum.hsn));
            insert.bind(index++, QVariant(sum.rate));
            insert.bind(index++, qint64(row.nil ? 1 : 0));
            insert.bind(index++, qint64(sum.lines));
            for (const double value : {sum.quantity, sum.taxable, sum.cgst, sum.sgst, sum.igst, sum.total})
                insert.bind(index++, QVariant(value));
            // A missing name is stored as NULL, which keeps it distinct from a name that is empty
            // text.
            insert.bind(index++, sum.hasProductName ? QVariant(sum.productName) : QVariant());
            insert.bind(index++, QVariant(sum.unit));
        }
        // An INSERT yields no rows; this single step is what carries it out.
        insert.next();
    }
}

// Parents whose lines are read at once when every line is derived: a whole
// file's lines held together took hundreds of MiB.
constexpr qint64 kParentsPerRead = 5000;

void deriveRead(SqlExecutor &db, const QString &target, const LineTable &lines, const QString &where,
                const QVariantList &args);

// The kept rows of the lines of the parents `marked` names as a JSON array
// (every line without it), into `target`. Each parent's lines are taken in
// line order, so its sums are added up as the filing adds up its lines.
void derive(SqlExecutor &db, const QString &target, const LineTable &lines, const QString *marked)
{
    // A file without this line table simply gets no rows of its kind.
    if (!db.tableExists(lines.table))
        return;
    const QString parent = SqlReader::quoteIdentifier(lines.parent);
    // The same test that markStatement() applies, so a line whose parent is NULL or text is
    // neither marked nor summed.
    const QString where = QStringLiteral("typeof(%1) = 'integer'").arg(parent);
    if (marked) {
        deriveRead(db, target, lines, where + QStringLiteral(" AND %1 IN (SELECT value FROM json_each(?))").arg(parent),
                   {*marked});
        return;
    }
    // Every line: a stretch of parents at a time, in parent order.
    const Rows range = db.rawQuery(QStringLiteral("SELECT MIN(%1) AS low, MAX(%1) AS high FROM %2 WHERE %3")
                                       .arg(parent, SqlReader::quoteIdentifier(lines.table), where));
    // MIN and MAX over no rows still answer one row, holding NULLs, hence the second test.
    if (range.isEmpty() || range.first().value(QStringLiteral("low")).isNull())
        return;
    const qint64 low = range.first().value(QStringLiteral("low")).toLongLong();
    const qint64 high = range.first().value(QStringLiteral("high")).toLongLong();
    // Stretches are cut between parents, so a parent's lines are read together and its groups
    // never split. Ids 1 to 12000 are read as 1-5000, 5001-10000 and 10001-12000; gaps in the ids
    // merely make a stretch smaller.
    for (qint64 first = low;;) {
        // Unsigned, so that the distance of any two ids is exact.
        const bool lastStretch = quint64(high) - quint64(first) < quint64(kParentsPerRead);
        // The addition cannot overflow: when this is not the last stretch, high is at least first
        // + 5000.
        const qint64 last = lastStretch ? high : first + kParentsPerRead - 1;
        deriveRead(db, target, lines, where + QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(parent), {first, last});
        if (lastStretch)
            break;
        first = last + 1;
    }
}

// Reads the lines `where` selects, walks them by parent and line id, and folds lines that agree in
// code, rate, unit and nil flag into one row. The rows are gathered in memory and inserted at the
// end.
void deriveRead(SqlExecutor &db, const QString &target, const LineTable &lines, const QString &where,
                const QVariantList &args)
{
    const GstLineReader::Read read = GstLineReader::read(db, lines.table, lines.parent, where, args);
    // Positions are sorted instead of the lines, because read.ids and read.lines are parallel and
    // have to keep matching.
    std::vector<qsizetype> order(read.ids.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&read](qsizetype a, qsizetype b) {
        const qint64 left = read.lines.at(a).parentId;
        const qint64 right = read.lines.at(b).parentId;
        return left != right ? left < right : read.ids[std::size_t(a)] < read.ids[std::size_t(b)];
    });
    std::vector<FigureRow> rows;
    rows.reserve(order.size() / 2 + 1);
    // Index of the current parent's first row; its rows run from here to the end of the vector.
    std::size_t parentStart = 0;
    for (const qsizetype index : order) {
        const GstLine &line = read.lines.at(index);
        // A new parent moves the start to the end of the vector, so the search below finds nothing
        // and a row is pushed. That is why rows[parentStart] exists again on the next turn.
        if (rows.empty() || rows[parentStart].parent != line.parentId)
            parentStart = rows.size();
        const bool alone = GstFilingRules::mayNameLine(line);
        const bool nil = GstFilingRules::isNilRated(line);
        FigureRow *row = nullptr;
        if (!alone) {
            for (std::size_t i = parentStart; i < rows.size(); ++i) {
                FigureRow &candidate = rows[i];
                if (!candidate.alone && candidate.nil == nil && candidate.sum.rate == line.rate &&
                    candidate.sum.hsn == line.hsn && candidate.sum.unit == line.unit) {
                    row = &candidate;
                    break;
                }
            }
        }
        if (!row) {
            rows.push_back({line.parentId, read.ids[std::size_t(index)], nil, alone, line});
            // The row stands for one stored line so far, whatever count the copied line carried.
            rows.back().sum.lines = 1;
            continue;
        }
        GstLine &sum = row->sum;
        sum.quantity += line.quantity;
        sum.taxable += line.taxable;
        sum.cgst += line.cgst;
        sum.sgst += line.sgst;
        sum.igst += line.igst;
        sum.total += line.total;
        ++sum.lines;
    }
    insertRows(db, target, lines.kind, rows);
}

} // namespace

GstFigureLedger::GstFigureLedger(SqlExecutor &db) : m_db(db) {}

// The key begins with kind and parent_id, so a range of parents of one kind can be read straight
// along it, as readKept()'s callers do.
QString GstFigureLedger::tableColumns()
{
    return QStringLiteral("kind INTEGER NOT NULL, parent_id INTEGER NOT NULL, first_line INTEGER NOT NULL, hsn TEXT "
                          "NOT NULL, rate REAL NOT NULL, nil INTEGER NOT NULL, lines INTEGER NOT NULL, quantity REAL "
                          "NOT NULL, taxable REAL NOT NULL, cgst REAL NOT NULL, sgst REAL NOT NULL, igst REAL NOT "
                          "NULL, total REAL NOT NULL, product_name TEXT, unit TEXT NOT NULL DEFAULT '', "
                          "PRIMARY KEY (kind, parent_id, first_line)");
}

// The order has to follow the values of Kind, because readable() uses the kind as an index into
// this list.
const QList<GstFigureLedger::LineTable> &GstFigureLedger::lineTables()
{
    static const QList<LineTable> tables = {
        {Sales, QStringLiteral("bill_items"), QStringLiteral("bill_id")},
        {Purchases, QStringLiteral("purchase_items"), QStringLiteral("purchase_bill_id")},
    };
    return tables;
}

// For example "gst_figures_bill_items_del" for the event "del".
QString GstFigureLedger::triggerName(const QString &table, const char *event)
{
    return QStringLiteral("gst_figures_%1_%2").arg(table, QLatin1String(event));
}

// The mark a written line leaves on its parent. A line belongs to the parent
// its stored integer names, as the filing reads it; never a conflict, since
// the writing statement's own conflict rule would override one given here.
QString GstFigureLedger::markStatement(const LineTable &lines, const char *row)
{
    // `row` is the trigger's name for the written row, NEW or OLD, and is put in front of the
    // quoted parent column.
    const QString parent = QLatin1String(row) + QLatin1Char('.') + SqlReader::quoteIdentifier(lines.parent);
    // NOT EXISTS keeps one mark per parent: a bill written with 30 lines leaves a single row in
    // the pending table.
    return QStringLiteral("INSERT INTO gst_figures_pending (kind, id) SELECT %1, %2 WHERE typeof(%2) = 'integer' AND "
                          "NOT EXISTS (SELECT 1 FROM gst_figures_pending WHERE kind = %1 AND id = %2);")
        .arg(int(lines.kind))
        .arg(parent);
}

// Asks for the "del" trigger alone and lets it stand for the table's whole set, so the triggers
// have to be created and dropped together.
bool GstFigureLedger::watched(const SqlReader &reader, const LineTable &lines)
{
    return reader
               .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                       {triggerName(lines.table, "del")})
               .toLongLong() != 0;
}

// A line table that does not exist needs no trigger and does not make the answer false.
bool GstFigureLedger::complete(const SqlReader &reader)
{
    if (!reader.tableExists(kFigures) || !reader.tableExists(kPending))
        return false;
    for (const LineTable &lines : lineTables()) {
        if (reader.tableExists(lines.table) && !watched(reader, lines))
            return false;
    }
    return true;
}

// Brings the marked parents up to date and empties the pending table. Clearing the marks and
// writing the new rows belong in one transaction; if only the first lasted, the old figures would
// pass as current.
void GstFigureLedger::settle()
{
    if (!m_db.tableExists(kPending))
        return;
    // The marks taken in one statement, each with whether its parent has
    // kept rows to replace (a bill just written has none); none marked,
    // nothing to do.
    struct Marked {
        QStringList parents;
        QStringList kept;
    };
    QHash<qint64, Marked> marked;
    {
        // The surrounding block ends this statement before the kept rows are deleted and written
        // below.
        Statement marks(m_db,
                        QStringLiteral("DELETE FROM gst_figures_pending RETURNING kind, id, EXISTS (SELECT 1 FROM "
                                       "gst_bill_rate_figures f WHERE f.kind = gst_figures_pending.kind AND "
                                       "f.parent_id = gst_figures_pending.id)"));
        while (marks.next()) {
            // A mark without a kind falls under -1, which matches no line table, so it is dropped
            // without effect.
            Marked &kind = marked[marks.integer(0).value_or(-1)];
            const QString parent = QString::number(marks.integer(1).value_or(0));
            kind.parents << parent;
            if (marks.integer(2).value_or(0) != 0)
                kind.kept << parent;
        }
    }
    // Builds JSON text such as [7,9], so that a single bound parameter carries however many ids
    // there are.
    const auto array = [](const QStringList &ids) {
        return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
    };
    for (const LineTable &lines : lineTables()) {
        const auto kind = marked.constFind(int(lines.kind));
        if (kind == marked.cend())
            continue;
        // Old rows go first, or the new ones would collide with them on the primary key. A parent
        // whose lines have all been deleted loses its rows here and gets none back from derive().
        if (!kind->kept.isEmpty())
            m_db.execute(QStringLiteral("DELETE FROM gst_bill_rate_figures WHERE kind = ? AND parent_id IN (SELECT "
                                        "value FROM json_each(?))"),
                         {int(lines.kind), array(kind->kept)});
        const QString parents = array(kind->parents);
        derive(m_db, kFigures, lines, &parents);
    }
}

void GstFigureLedger::rebuild()
{
    if (!m_db.tableExists(kFigures))
        return;
    m_db.execute(QStringLiteral("DELETE FROM gst_bill_rate_figures"));
    for (const LineTable &lines : lineTables())
        derive(m_db, kFigures, lines, nullptr);
    // By now every line has been read, so no mark has anything left to say. This holds only if
    // nobody writes lines in between: a mark added after its parent was read would be lost, so the
    // whole method needs one transaction.
    m_db.execute(QStringLiteral("DELETE FROM gst_figures_pending"));
}

bool GstFigureLedger::readable(const SqlReader &reader, Kind kind)
{
    // Kept figures stand for their lines only while the lines' table is
    // there and watched; without it the read fails as the plain one does.
    // Asked of the file itself, not of the connection's memory of its
    // layout: another connection may have changed it since.
    const LineTable &lines = lineTables().at(int(kind));
    // One query checks the three tables and the trigger. Comparing tbl_name as well rejects a
    // trigger of the right name that sits on another table.
    const bool present =
        reader
            .scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?, "
                                   "?)) = 3 AND EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = "
                                   "? AND tbl_name = ?)"),
                    {kFigures, kPending, lines.table, triggerName(lines.table, "del"), lines.table})
            .toLongLong() != 0;
    // A single waiting mark makes the whole kind unreadable, but sales and purchases do not block
    // each other. The query runs only once the tables are known to exist, as it would fail without
    // the pending table.
    return present && reader.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM gst_figures_pending WHERE kind = ?)"),
                                    {int(kind)})
                              .toLongLong() == 0;
}

namespace {

// readKept() takes the columns by position, so this list and its reads must change together. The
// kind is the first placeholder, so `args` has to begin with it.
const QString kKeptLines = QStringLiteral("SELECT parent_id, first_line, hsn, rate, lines, quantity, taxable, cgst, "
                                          "sgst, igst, total, product_name, unit FROM gst_bill_rate_figures "
                                          "WHERE kind = ? AND ");

// The kept rows `where` selects whose parent `keep` accepts, appended to
// `read`.
template <typename Keep>
void readKept(const SqlReader &reader, const QString &where, const QVariantList &args, Keep keep,
              GstLineReader::Read &read)
{
    GstTypedColumns rows(reader, kKeptLines + where, args);
    RecentTexts<QString> codes;
    RecentTexts<QString> units;
    while (rows.next()) {
        const qint64 parent = rows.id();
        // The remaining columns of a rejected row are left unread, which saves their conversion.
        if (!keep(parent))
            continue;
        GstLine line;
        line.parentId = parent;
        read.ids.push_back(rows.id());
        // Each call takes the next column, so the code has to be read here, although it is used
        // only after the totals, together with the product name.
        const std::optional<QString> hsn = rows.text(&codes);
        line.rate = rows.number();
        line.lines = int(rows.id());
        line.quantity = rows.number();
        line.taxable = rows.number();
        line.cgst = rows.number();
        line.sgst = rows.number();
        line.igst = rows.number();
        line.total = rows.number();
        // The code was kept trimmed, as setTexts leaves it.
        line.setTexts(rows.text(), hsn.value_or(QString()));
        line.unit = rows.text(&units).value_or(QString());
        read.lines.append(std::move(line));
    }
}

} // namespace

// Reads a whole range ahead, for lines() to draw on. With low above high nothing is read, and
// lines() ignores such a span.
GstFigureLedger::SpanRows GstFigureLedger::span(const SqlReader &reader, Kind kind, qint64 low, qint64 high)
{
    SpanRows rows{low, high, {}};
    if (low <= high)
        readKept(
            reader, QStringLiteral("parent_id BETWEEN ? AND ?"), {int(kind), low, high}, [](qint64) { return true; },
            rows.read);
    return rows;
}

// Gathers the kept rows of the given parents, first from the rows read ahead and then from the
// table for the rest. A parent without kept rows adds nothing.
GstLines GstFigureLedger::lines(const SqlReader &reader, Kind kind, const QList<qint64> &ids, const SpanRows *ahead)
{
    if (ids.isEmpty())
        return {};
    GstLineReader::Read read;
    QList<qint64> rest = ids;
    if (ahead && ahead->low <= ahead->high) {
        // The parents of the span come from the rows read ahead; only those
        // outside it (written since, or of another span) are read here.
        std::vector<bool> wanted(std::size_t(ahead->high - ahead->low + 1), false);
        rest.clear();
        // With a span of 100 to 199, id 150 sets wanted[50] and id 205 goes to `rest`. An id given
        // twice sets the same flag, so its rows are not taken twice.
        for (const qint64 id : ids) {
            if (id >= ahead->low && id <= ahead->high)
                wanted[std::size_t(id - ahead->low)] = true;
            else
                rest.append(id);
        }
        const GstLineReader::Read &rows = ahead->read;
        for (qsizetype i = 0; i < rows.lines.size(); ++i) {
            const qint64 parent = rows.lines.at(i).parentId;
            if (parent >= ahead->low && parent <= ahead->high && wanted[std::size_t(parent - ahead->low)]) {
                read.ids.push_back(rows.ids[std::size_t(i)]);
                read.lines.append(rows.lines.at(i));
            }
        }
    }
    if (!rest.isEmpty()) {
        const auto [lowest, highest] = std::minmax_element(rest.cbegin(), rest.cend());
        // A period's parents lie close together: their span is read in key
        // order and the others skipped, which costs far less than a look-up
        // per parent. Scattered ones are looked up.
        const qint64 span = *highest - *lowest + 1;
        // Three ids allow a span of 4 x 3 + 1024 = 1036. Ids 10, 500 and 900 span 891 and are read
        // as a range; 10, 500 and 5000 span 4991 and are looked up. The limit also bounds the size
        // of `wanted`.
        if (span <= 4 * qint64(rest.size()) + 1024) {
            std::vector<bool> wanted(std::size_t(span), false);
            // A plain copy, because a lambda cannot capture a structured binding before C++20.
            const qint64 low = *lowest;
            for (const qint64 id : std::as_const(rest))
                wanted[std::size_t(id - low)] = true;
            readKept(
                reader, QStringLiteral("parent_id BETWEEN ? AND ?"), {int(kind), low, *highest},
                [&wanted, low](qint64 parent) { return wanted[std::size_t(parent - low)]; }, read);
        } else {
            QStringList texts;
            texts.reserve(rest.size());
            for (const qint64 id : std::as_const(rest))
                texts.append(QString::number(id));
            readKept(
                reader, QStringLiteral("parent_id IN (SELECT value FROM json_each(?))"),
                {int(kind), QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']')},
                [](qint64) { return true; }, read);
        }
    }
    // Rows read ahead and rows read here were appended one after the other; their first-line ids
    // go along so that they can be put in one order.
    return GstLineReader::byLineId(std::move(read));
}

// Answers one text per finding, and an empty list when the kept rows agree with the lines. Waiting
// marks are counted but not settled, so their parents may show up in the comparison too.
QStringList GstFigureLedger::differences(SqlExecutor &db)
{
    if (!db.tableExists(kFigures) || !db.tableExists(kPending))
        return {QStringLiteral("The kept GST figures are missing")};
    QStringList found;
    const qint64 pending = db.scalar(QStringLiteral("SELECT COUNT(*) FROM gst_figures_pending")).toLongLong();
    if (pending > 0)
        found << QStringLiteral("%1 GST bills or purchases whose lines were written without the ledger").arg(pending);
    // A check that broke off earlier on this connection may have left its table behind, and CREATE
    // would then fail.
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + kCheck);
    db.execute(QStringLiteral("CREATE TEMP TABLE gst_check_figures (%1)").arg(tableColumns()));
    // The check uses the same derive() as the upkeep, so it finds rows that are stale, lost or
    // altered, not a mistake in the grouping itself.
    for (const LineTable &lines : lineTables())
        derive(db, kCheck, lines, nullptr);
    const QString rows = QStringLiteral("SELECT %1 FROM %2").arg(kColumns);
    MoneyLedgerCheck::compare(db, QStringLiteral("GST figures"), rows.arg(QStringLiteral("main.") + kFigures),
                              rows.arg(kCheck), found);
    db.execute(QStringLiteral("DROP TABLE ") + kCheck);
    return found;
}

} // namespace erp
