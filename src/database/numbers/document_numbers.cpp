/*
 * Makes document numbers from a prefix and a sequence one above the highest that counts for the
 * series. A series' rule says which stored numbers count, what floor the ids set and how a counter
 * row takes part. next() tries a single combined read, falls back to separate reads for other
 * series, and both ways end in issued(); it then writes the counter. The document should be stored
 * in the transaction that called next(), since many series find their highest number only in the
 * stored rows. Series numbered by their own row's id skip the counting and go through ofRow or
 * ofRowSql.
 */
#include "database/numbers/document_numbers.h"

#include "database/sqlite/transaction.h"
#include "models/sales/document_number_rules.h"
#include "utils/erp_error.h"
#include "utils/money.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace erp {

namespace {

using Rule = DocumentSeriesRule;
using Counted = Rule::Counted;

// Every table, column and prefix below comes from the fixed rules, never
// from input; only a scope value is bound.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// The scope has two uses: here it is the category that picks a job card's prefix, while for a rule
// with a kind column it is the value that column must hold.
QString prefixOf(const Rule &rule, const QString &scope)
{
    return rule.prefixByCategory ? DocumentNumberRules::jobCardPrefix(scope) : text(rule.prefix);
}

// Where the digits of a number start, counted from 1 as SUBSTR does.
qsizetype digitsStart(const QString &prefix)
{
    // A prefix of four characters puts the first digit at position 5.
    return prefix.size() + 1;
}

// The index of a series whose highest number is one indexed read: the
// expression its reads use and the numbers it holds.
std::optional<PartialIndex> indexOf(const Rule &rule)
{
    if (!rule.index)
        return std::nullopt;
    // Column and prefix are written into the SQL because an index's WHERE clause cannot hold bound
    // values. The reads reuse the same expressions, which is how SQLite recognises that the index
    // answers them.
    const QString column = text(rule.column);
    const QString prefix = text(rule.prefix);
    const qsizetype start = digitsStart(prefix);
    switch (rule.counted) {
    // CAST reads digits up to the first other character, so a number ending in "12A" counts as 12.
    // GLOB respects case and asks for at least one digit after the prefix.
    case Counted::leadingDigits:
        return PartialIndex{text(rule.index), text(rule.table),
                            QStringLiteral("CAST(SUBSTR(%1, %2) AS INTEGER)").arg(column).arg(start),
                            QStringLiteral("%1 GLOB '%2[0-9]*'").arg(column, prefix)};
    // LIKE ignores the case of ASCII letters and asks for no digit, so a prefix followed by other
    // text is included but casts to 0.
    case Counted::anyCaseLeadingDigits:
        return PartialIndex{text(rule.index), text(rule.table),
                            QStringLiteral("CAST(SUBSTR(%1, %2) AS INTEGER)").arg(column).arg(start),
                            QStringLiteral("%1 LIKE '%2%'").arg(column, prefix)};
    case Counted::onlyDigitsOrRefuse: {
        // Digits without leading zeros, longest and then greatest first,
        // give the largest N without a sort.
        const QString digits = QStringLiteral("ltrim(substr(%1, %2), '0')").arg(column).arg(start);
        // Comparing length first makes text order agree with number order: "0012" and "9" become
        // "12" and "9", and the longer "12" wins although "9" is greater as text.
        return PartialIndex{
            text(rule.index), text(rule.table), QStringLiteral("length(%1), %1").arg(digits),
            QStringLiteral("%1 GLOB '%2[0-9]*' AND substr(%1, %3) NOT GLOB '*[^0-9]*'").arg(column, prefix).arg(start)};
    }
    case Counted::onlyDigits:
    case Counted::onlyDigitsThatFit:
    case Counted::prefixAnywhere:
    case Counted::none:
        break;
    }
    return std::nullopt;
}

// The table, read through the series' index when the file has it (a file
// not yet opened by this version reads the same value without it).
QString source(const SqlReader &db, const PartialIndex &index)
{
    // INDEXED BY makes SQLite fail the statement when the index is missing, so its existence is
    // tested first.
    const QString table = SqlReader::quoteIdentifier(index.table);
    return db.indexExists(index.name) ? QStringLiteral("%1 INDEXED BY %2").arg(table, index.name) : table;
}

QString onlyDigitsCondition(const QString &column, qsizetype start)
{
    // The placeholder takes the prefix followed by "[0-9]*", which only requires a first digit.
    // The second term then rejects a remainder with any other character: "12" stays, "12A" goes.
    return QStringLiteral("%1 GLOB ? AND SUBSTR(%1, %2) NOT GLOB '*[^0-9]*'").arg(column).arg(start);
}

// The highest sequence among the numbers the series counts, 0 when none.
qint64 highestCounted(const SqlReader &db, const Rule &rule, const QString &prefix, const QString &scope)
{
    const QString table = SqlReader::quoteIdentifier(text(rule.table));
    const QString column = text(rule.column);
    const qsizetype start = digitsStart(prefix);
    const QString pattern = prefix + QStringLiteral("[0-9]*");
    switch (rule.counted) {
    case Counted::leadingDigits:
    case Counted::anyCaseLeadingDigits: {
        // The optional is read without a test, so a rule that counts this way must name an index.
        const PartialIndex index = *indexOf(rule);
        return Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2 WHERE %3")
                                            .arg(index.keys, source(db, index), index.where)));
    }
    case Counted::onlyDigits:
        // SQLite casts digits beyond 64 bits to the largest 64-bit integer, so one such number
        // makes issued() refuse the series. The next case skips such numbers instead.
        return Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(SUBSTR(%1, %2) AS INTEGER)), 0) "
                                                       "FROM %3 WHERE %4")
                                            .arg(column)
                                            .arg(start)
                                            .arg(table, onlyDigitsCondition(column, start)),
                                        {pattern}));
    case Counted::onlyDigitsThatFit: {
        QString where = onlyDigitsCondition(column, start);
        QVariantList args{pattern};
        if (rule.kindColumn) {
            where = QStringLiteral("%1 = ? AND ").arg(text(rule.kindColumn)) + where;
            // The kind's placeholder stands before the pattern's in the WHERE text, so the scope
            // must come first among the bound values too.
            args.prepend(scope);
        }
        qint64 highest = 0;
        const Rows rows = db.rawQuery(
            QStringLiteral("SELECT SUBSTR(%1, %2) AS digits FROM %3 WHERE %4").arg(column).arg(start).arg(table, where),
            args);
        for (const Row &row : rows) {
            bool ok = false;
            const qint64 value = row.value(QStringLiteral("digits")).toString().toLongLong(&ok);
            if (ok)
                highest = std::max(highest, value);
        }
        return highest;
    }
    case Counted::onlyDigitsOrRefuse: {
        const PartialIndex index = *indexOf(rule);
        const QString digits = QStringLiteral("ltrim(substr(%1, %2), '0')").arg(column).arg(start);
        const QVariant largest = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY length(%4) DESC, "
                                                          "%4 DESC LIMIT 1")
                                               .arg(column, source(db, index), index.where, digits));
        // The query finds the largest number without converting it. sequenceOf converts it and
        // throws when its digits exceed 64 bits, so the series refuses instead of starting again
        // below a number in use.
        return DocumentNumbers::sequenceOf(rule.series, Lenient::toText(largest));
    }
    case Counted::prefixAnywhere: {
        qint64 highest = 0;
        // Reads every row, as the prefix may stand anywhere. Only its first occurrence is removed,
        // and a number without it is taken whole: a bare "57" counts as 57. Negative results never
        // pass the starting 0.
        for (const Row &row : db.rawQuery(QStringLiteral("SELECT %1 FROM %2").arg(column, table))) {
            // A hand-typed number that is not the prefix and a whole number counts as 0.
            QString rest = Lenient::toText(row.value(column));
            const qsizetype at = rest.indexOf(prefix);
            if (at >= 0)
                rest.remove(at, prefix.size());
            bool ok = false;
            const qint64 value = rest.toLongLong(&ok);
            if (ok && value > highest)
                highest = value;
        }
        return highest;
    }
    case Counted::none:
        break;
    }
    return 0;
}

// A lower bound taken from row ids, so the sequence also stays above ids whose numbers the count
// does not include. With a kind column only the ids of the scope's own kind matter.
qint64 floorOf(const SqlReader &db, const Rule &rule, const QString &scope)
{
    const QString table = SqlReader::quoteIdentifier(text(rule.table));
    switch (rule.floor) {
    case Rule::Floor::none:
        return 0;
    case Rule::Floor::largestId:
        if (rule.kindColumn)
            return Lenient::toInt(db.scalar(
                QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM %1 WHERE %2 = ?").arg(table, text(rule.kindColumn)),
                {scope}));
        return Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM %1").arg(table)));
    case Rule::Floor::largestIdAndMark: {
        qint64 largest = Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM %1").arg(table)));
        // SQLite makes sqlite_sequence only once a table uses AUTOINCREMENT, hence the test. It
        // remembers the highest id ever given, so deleting the newest row does not lower the
        // floor. It holds plain table names, so the name is bound unquoted.
        if (db.tableExists(QStringLiteral("sqlite_sequence")))
            largest = std::max(largest, Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM "
                                                                                "sqlite_sequence WHERE name = ?"),
                                                                 {text(rule.table)})));
        return largest;
    }
    }
    return 0;
}

// Answers no row when the counter row is missing, which next() tests for. Inside
// followingInOneRead it is a subquery and gives NULL in that case.
QString counterRead(const Rule &rule)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE id = 1")
        .arg(SqlReader::quoteIdentifier(text(rule.counterColumn)), SqlReader::quoteIdentifier(text(rule.counterTable)));
}

// The counter row with every column of the series that share its table at
// 0, so a table of an older file whose columns lack a default takes it too.
QString counterRowInsert(const Rule &rule)
{
    QStringList columns{QStringLiteral("id")};
    QStringList values{QStringLiteral("1")};
    for (const DocumentSeries series : DocumentSeriesRules::all()) {
        const Rule &other = DocumentSeriesRules::of(series);
        // Compares the characters, not the pointers, since two rules may hold equal names at
        // different addresses. OR IGNORE below leaves an existing row and its counts untouched.
        if (other.counterTable && qstrcmp(other.counterTable, rule.counterTable) == 0) {
            columns << SqlReader::quoteIdentifier(text(other.counterColumn));
            values << QStringLiteral("0");
        }
    }
    return QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
        .arg(SqlReader::quoteIdentifier(text(rule.counterTable)), columns.join(QStringLiteral(", ")),
             values.join(QStringLiteral(", ")));
}

// highestInUse leaves the counter out, so sequence can be more than one above it: with 7 in use
// and a counter at 9, highestInUse is 7 and sequence 10.
struct Issue {
    QString prefix;
    qint64 highestInUse = 0;
    qint64 sequence = 0;
};

// One above the largest of what the series counts, its floor and (where it
// is read) its counter; refuses to wrap around.
Issue issued(const Rule &rule, const QString &prefix, qint64 highestInUse, const QVariant &counter)
{
    Issue issue;
    issue.prefix = prefix;
    issue.highestInUse = highestInUse;
    // Nothing in use, or a negative value, starts from 0, so the first sequence is 1.
    qint64 highest = std::max<qint64>(issue.highestInUse, 0);
    if (rule.counter == Rule::Counter::raisedToIssued)
        highest = std::max(highest, Lenient::toInt(counter));
    // Adding 1 to the largest qint64 would be signed overflow, which C++ leaves undefined, so the
    // test comes before the sum.
    if (highest >= std::numeric_limits<qint64>::max()) {
        QString shown = issue.prefix;
        if (shown.endsWith(QLatin1Char('-')))
            shown.chop(1);
        throw StateError(QStringLiteral("No further %1 numbers can be issued.").arg(shown));
    }
    issue.sequence = highest + 1;
    return issue;
}

// Only reads, so peek can share it with next. It takes the larger of count and floor, and passes
// the counter on only where the rule lets it raise the sequence.
Issue following(const SqlReader &db, const Rule &rule, const QString &scope)
{
    if (rule.fromOwnId)
        throw ArgumentError(QStringLiteral("%1 numbers follow their own row's id.").arg(text(rule.prefix)));
    const QString prefix = prefixOf(rule, scope);
    const qint64 highestInUse = std::max(highestCounted(db, rule, prefix, scope), floorOf(db, rule, scope));
    return issued(rule, prefix, highestInUse,
                  rule.counter == Rule::Counter::raisedToIssued ? db.scalar(counterRead(rule)) : QVariant());
}

// The same in one read where the series counts by its index and its floor
// is none or its ids, with whether the counter row is missing; none for
// another series.
std::optional<Issue> followingInOneRead(const SqlReader &db, const Rule &rule, bool &counterMissing)
{
    const std::optional<PartialIndex> index = indexOf(rule);
    const bool counted = rule.counted == Counted::leadingDigits || rule.counted == Counted::anyCaseLeadingDigits;
    const bool floor = rule.floor == Rule::Floor::none || (rule.floor == Rule::Floor::largestId && !rule.kindColumn);
    // The combined query binds no values and uses the rule's fixed prefix, so a kind column or a
    // category prefix, which both need the scope, must take the general way.
    if (rule.fromOwnId || rule.prefixByCategory || !index || !counted || !floor)
        return std::nullopt;
    const bool counter = rule.counter == Rule::Counter::raisedToIssued;
    const QString counterTable = counter ? SqlReader::quoteIdentifier(text(rule.counterTable)) : QString();
    // The outer SELECT has no FROM and so gives one row even for empty tables. The present column
    // tells a missing counter row apart, which the counter's NULL alone would leave unclear.
    const Row row =
        db.rawQuery(
              QStringLiteral("SELECT (SELECT COALESCE(MAX(%1), 0) FROM %2 WHERE %3) AS highest, %4 AS floor, %5 AS "
                             "counter, %6 AS present")
                  .arg(index->keys, source(db, *index), index->where,
                       rule.floor == Rule::Floor::largestId ? QStringLiteral("(SELECT COALESCE(MAX(id), 0) FROM %1)")
                                                                  .arg(SqlReader::quoteIdentifier(text(rule.table)))
                                                            : QStringLiteral("0"),
                       counter ? QLatin1Char('(') + counterRead(rule) + QLatin1Char(')') : QStringLiteral("NULL"),
                       counter ? QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE id = 1)").arg(counterTable)
                               : QStringLiteral("1")))
            .value(0);
    counterMissing = counter && row.value(QStringLiteral("present")).toLongLong() == 0;
    const qint64 highestInUse = std::max(Lenient::toInt(row.value(QStringLiteral("highest"))),
                                         Lenient::toInt(row.value(QStringLiteral("floor"))));
    return issued(rule, text(rule.prefix), highestInUse, row.value(QStringLiteral("counter")));
}

} // namespace

QString DocumentNumbers::next(Transaction &txn, DocumentSeries series, const QString &scope)
{
    const Rule &rule = DocumentSeriesRules::of(series);
    const QString counterTable = rule.counterTable ? SqlReader::quoteIdentifier(text(rule.counterTable)) : QString();
    const QString counterColumn = rule.counterColumn ? SqlReader::quoteIdentifier(text(rule.counterColumn)) : QString();
    // The counter row is made only where it is missing: a file keeps it once
    // it has issued a number, so an issue reads what it needs and goes on.
    bool counterMissing = false;
    // The read may come before the counter row is made: a new row holds 0 and could not raise the
    // sequence, so the result stands.
    const std::optional<Issue> read = followingInOneRead(txn, rule, counterMissing);
    if (!read && rule.counter == Rule::Counter::raisedToIssued)
        counterMissing = txn.rawQuery(counterRead(rule)).isEmpty();
    // Must come before the counter update below, which for raisedToIssued changes nothing if the
    // row is missing.
    if (counterMissing)
        txn.execute(counterRowInsert(rule));
    const Issue issue = read ? *read : following(txn, rule, scope);
    const QString setCounter = QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = 1").arg(counterTable, counterColumn);
    switch (rule.counter) {
    case Rule::Counter::none:
        break;
    case Rule::Counter::raisedToIssued:
        // The counter outlives the document: if number 12 is issued and its document later
        // deleted, the counter still holds 12 and the next number is 13.
        txn.rawUpdate(setCounter, {issue.sequence});
        break;
    // Records the highest number before this one: with 7 in use the counter gets 7 while 8 is
    // returned, and stored() then sets it to the number kept. The insert runs only when the update
    // found no row.
    case Rule::Counter::recordsHighestInUse:
        if (txn.rawUpdate(setCounter, {issue.highestInUse}) == 0)
            txn.execute(QStringLiteral("INSERT INTO %1 (id, %2) VALUES (1, ?)").arg(counterTable, counterColumn),
                        {issue.highestInUse});
        break;
    }
    return DocumentSeriesRules::format(rule, issue.prefix, issue.sequence);
}

// Call after the document is saved, with the number it really got, which may differ from the one
// next() gave. It only updates, relying on next() for the counter row. A number sequenceOf cannot
// read as the prefix and digits records 0.
void DocumentNumbers::stored(Transaction &txn, DocumentSeries series, const QString &number)
{
    const Rule &rule = DocumentSeriesRules::of(series);
    if (rule.counter != Rule::Counter::recordsHighestInUse)
        return;
    txn.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = 1")
                      .arg(SqlReader::quoteIdentifier(text(rule.counterTable)),
                           SqlReader::quoteIdentifier(text(rule.counterColumn))),
                  {sequenceOf(series, number)});
}

// Reserves nothing: repeated calls give the same number until a document or counter changes, so
// the number to store must come from next().
QString DocumentNumbers::peek(const SqlReader &db, DocumentSeries series, const QString &scope)
{
    const Rule &rule = DocumentSeriesRules::of(series);
    const Issue issue = following(db, rule, scope);
    return DocumentSeriesRules::format(rule, issue.prefix, issue.sequence);
}

// The row must be inserted first, as its id is the sequence.
QString DocumentNumbers::ofRow(DocumentSeries series, qint64 id)
{
    const Rule &rule = DocumentSeriesRules::of(series);
    if (!rule.fromOwnId)
        throw ArgumentError(QStringLiteral("%1 numbers are counted, not made from a row's id.").arg(text(rule.prefix)));
    return DocumentSeriesRules::format(series, id);
}

// Answers 0 for a number without the rule's exact prefix or with anything but digits after it. It
// uses the fixed prefix, not one chosen by category.
qint64 DocumentNumbers::sequenceOf(DocumentSeries series, const QString &number)
{
    const Rule &rule = DocumentSeriesRules::of(series);
    const QString prefix = text(rule.prefix);
    if (!number.startsWith(prefix) || number.size() <= prefix.size())
        return 0;
    const QStringView digits = QStringView(number).mid(prefix.size());
    for (const QChar c : digits) {
        // Checked by hand because toLongLong would also accept a sign or surrounding spaces.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // Only digits are left here, so a failure means they exceed 64 bits. Answering 0 would hide
    // the largest number in use from highestCounted.
    if (!ok)
        throw FormatError(QStringLiteral("Invalid radix-10 number (at character 1)\n") + digits.toString());
    return value;
}

DocumentSeries DocumentNumbers::forReturn(ReturnKind kind)
{
    return kind == ReturnKind::sale ? DocumentSeries::creditNote : DocumentSeries::debitNote;
}

DocumentSeries DocumentNumbers::refundOfReturn(ReturnKind kind)
{
    return kind == ReturnKind::sale ? DocumentSeries::saleReturnRefund : DocumentSeries::purchaseReturnRefund;
}

// Gives SQL that builds the same number as ofRow inside a query: with a width of 4, id 57 ends in
// "0057" and id 12345 stays whole. idColumn goes into the text as it is, so it must be a column
// name from code, never input.
QString DocumentNumbers::ofRowSql(DocumentSeries series, const QString &idColumn)
{
    const Rule &rule = DocumentSeriesRules::of(series);
    if (!rule.fromOwnId)
        throw ArgumentError(QStringLiteral("%1 numbers are counted, not made from a row's id.").arg(text(rule.prefix)));
    // printf's zero fill, like format's, never cuts a longer id.
    return QLatin1Char('\'') + text(rule.prefix) + QStringLiteral("' || printf('%0") + QString::number(rule.width) +
           QStringLiteral("d', ") + idColumn + QLatin1Char(')');
}

// Built by the same indexOf the reads use, so an index made from this list matches their
// expressions. Changing an expression there calls for rebuilding the index, as source() looks only
// at its name.
QList<PartialIndex> DocumentNumbers::indexes()
{
    QList<PartialIndex> out;
    for (const DocumentSeries series : DocumentSeriesRules::all()) {
        if (const std::optional<PartialIndex> index = indexOf(DocumentSeriesRules::of(series)))
            out.append(*index);
    }
    return out;
}

} // namespace erp
