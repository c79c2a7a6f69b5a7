/*
 * Checks how each document series works out its next number from stored rows, row ids and kept
 * counters. The fixture stores rows that matter only for their number, then compares peek(), which
 * looks without taking, with next(), which runs in a transaction and may move a counter. A table
 * of cases covers the common path for the numbered series; the tests after it cover deleted rows,
 * counters, numbers made from a row's own id, overflow and indexes. Expectations often depend on
 * ids starting at 1, so the order in which rows are stored matters.
 */
#include "database/numbers/document_numbers.h"
#include "support/return_note_rows.h"
#include "support/sales_fixture.h"

#include <cctype>
#include <string>

namespace erp::test {
namespace {

// One row of a series' table, by its number and the values that place it.
struct Stored {
    const char *number;
    // The kind column's value (E-Sevai's bill type), when the series has one.
    const char *kind = nullptr;
};

// One series on a new file: `first` is expected while no rows exist, and `afterStored` once all of
// `stored` has been added. The rows go in from left to right and take ids 1, 2 and so on, which
// matters for series that also number above their ids.
struct SeriesCase {
    const char *name;
    DocumentSeries series;
    // A job card's service category or an E-Sevai bill's type.
    const char *scope;
    const char *first;
    QList<Stored> stored;
    const char *afterStored;
};

// Opened as the program opens its own file; every case starts on a new one.
class DocumentNumbersSeriesTest : public SalesDatabaseTest {
protected:
    // A row of `table` with `values`; every other required column gets a
    // value of its type, so a case names only what numbering reads.
    qint64 storeRow(const QString &table, QVariantMap values)
    {
        // Reads the columns from the database itself, so a new required column in the schema is
        // filled without a change here.
        const Rows columns =
            db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(SqlReader::quoteIdentifier(table)));
        for (const Row &column : columns) {
            const QString name = column.value(QStringLiteral("name")).toString();
            // Only a column that is NOT NULL, has no default and is not part of the primary key
            // would make the insert fail. The key is left out so that SQLite hands out the ids.
            const bool required = column.value(QStringLiteral("notnull")).toInt() == 1 &&
                                  column.value(QStringLiteral("dflt_value")).isNull() &&
                                  column.value(QStringLiteral("pk")).toInt() == 0;
            if (!required || values.contains(name))
                continue;
            const QString type = column.value(QStringLiteral("type")).toString().toUpper();
            // A declared type containing INT, such as BIGINT, gets 0 and REAL gets 0.0. Anything
            // else gets a date text, which serves plain text columns and date columns alike.
            values.insert(name, type.contains(QLatin1String("INT"))    ? QVariant(0)
                                : type.contains(QLatin1String("REAL")) ? QVariant(0.0)
                                                                       : QVariant(QStringLiteral("2026-04-01")));
        }
        return erp::test::insert(*db, table, values);
    }
    // Writes a document under a given number without going through next(), so no counter moves.
    // Table and column names come from the series' rule. The result is the new row's id.
    qint64 store(DocumentSeries series, const QString &number, const QString &kind = {})
    {
        const DocumentSeriesRule &rule = DocumentSeriesRules::of(series);
        QVariantMap values{{QString::fromLatin1(rule.column), number}};
        if (rule.kindColumn)
            values.insert(QString::fromLatin1(rule.kindColumn), kind);
        // Credit and debit notes are both return notes, told apart by "sale" and "purchase", and
        // need the rows that insertReturnNote() adds. The kind is set here, after the rule's kind
        // column, so the `kind` argument has no effect for them.
        if (series == DocumentSeries::creditNote || series == DocumentSeries::debitNote) {
            values.insert(QStringLiteral("kind"),
                          series == DocumentSeries::creditNote ? QStringLiteral("sale") : QStringLiteral("purchase"));
            return insertReturnNote(*db, number, 0, values);
        }
        return storeRow(QString::fromLatin1(rule.table), values);
    }
    // Each call has a transaction of its own, so a counter moved by one call is in place for the
    // following one. No document is stored, which is why some series give the same number twice.
    QString next(DocumentSeries series, const QString &scope = {})
    {
        return db->transaction([&](Transaction &txn) { return DocumentNumbers::next(txn, series, scope); });
    }
    QString peek(DocumentSeries series, const QString &scope = {}) const
    {
        return DocumentNumbers::peek(*db, series, scope);
    }
    // Reads the stored counter itself, not a number worked out from it. Call it only for a series
    // whose rule names a counter table and column; the counters are kept in the row with id 1.
    QVariant counter(DocumentSeries series) const
    {
        const DocumentSeriesRule &rule = DocumentSeriesRules::of(series);
        return db->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = 1")
                              .arg(QString::fromLatin1(rule.counterColumn), QString::fromLatin1(rule.counterTable)));
    }
};

// Adds a SeriesCase parameter to the fixture, so each row of the table below runs as a test of its
// own on its own database.
class EverySeriesTest : public DocumentNumbersSeriesTest, public ::testing::WithParamInterface<SeriesCase> {};

// The first number on a new file, then the number after rows the series
// counts and rows it does not (another prefix, another case, letters after
// the digits, another kind).
const SeriesCase kSeriesCases[] = {
    {"gst bill", DocumentSeries::gstBill, "", "GST-00001", {{"GST-00041"}, {"BILL-00090"}, {"gst-00500"}}, "GST-00042"},
    {"gst bill, letters after the digits", DocumentSeries::gstBill, "", "GST-00001", {{"GST-77B"}}, "GST-00078"},
    {"plain bill", DocumentSeries::plainBill, "", "BILL-00001", {{"BILL-00007"}, {"GST-00090"}}, "BILL-00008"},
    {"receipt above the ids", DocumentSeries::receipt, "", "REC-00001", {{"ADV-00001"}, {"CREF-00002"}}, "REC-00003"},
    {"receipt above its numbers",
     DocumentSeries::receipt,
     "",
     "REC-00001",
     {{"REC-00120"}, {"ADV-00300"}},
     "REC-00121"},
    {"customer refund", DocumentSeries::customerRefund, "", "CREF-00001", {{"CREF-00120"}}, "CREF-00121"},
    {"advance", DocumentSeries::advance, "", "ADV-00001", {{"ADV-00300"}, {"ADVX-00900"}}, "ADV-00301"},
    {"adjustment", DocumentSeries::adjustment, "", "ADJ-00001", {{"ADJUST-00400"}}, "ADJ-00002"},
    {"supplier payment", DocumentSeries::supplierPayment, "", "SPAY-00001", {{"SPAY-00120"}}, "SPAY-00121"},
    {"supplier refund", DocumentSeries::supplierRefund, "", "SREF-00001", {{"SREFX-00500"}}, "SREF-00002"},
    {"supplier adjustment", DocumentSeries::supplierAdjustment, "", "SADJ-00001", {{"sadj-00500"}}, "SADJ-00002"},
    {"quotation", DocumentSeries::quotation, "", "QUO-00001", {{"QUO-00009"}, {"QUO-00050A"}}, "QUO-00010"},
    {"credit note", DocumentSeries::creditNote, "", "CN-00001", {{"CN-00004"}, {"CN-9X"}}, "CN-00005"},
    {"debit note", DocumentSeries::debitNote, "", "DN-00001", {{"DN-00011"}}, "DN-00012"},
    {"job card of a category",
     DocumentSeries::jobCard,
     "CCTV",
     "JC-CCTV001",
     {{"JC-CCTV009"}, {"JC-MOB044"}},
     "JC-CCTV010"},
    {"job card sharing JC", DocumentSeries::jobCard, "Printer", "JC001", {{"JC012"}, {"JC-CCTV200"}}, "JC013"},
    {"purchase", DocumentSeries::purchase, "", "PUR-00001", {{"PUR-00007"}, {"pur-00003"}}, "PUR-00008"},
    {"purchase, any case", DocumentSeries::purchase, "", "PUR-00001", {{"pur-00031"}}, "PUR-00032"},
    {"purchase order", DocumentSeries::purchaseOrder, "", "PO-00001", {{"PO-00012"}, {"20"}, {"PO-12A"}}, "PO-00021"},
    {"E-Sevai bill",
     DocumentSeries::esavai,
     "ESAVAI",
     "ESV-00001",
     {{"ESV-00009", "ESAVAI"}, {"XRX-00500", "XEROX"}},
     "ESV-00010"},
    {"xerox bill",
     DocumentSeries::xerox,
     "XEROX",
     "XRX-00001",
     {{"XRX-00012", "XEROX"}, {"ESV-00500", "ESAVAI"}},
     "XRX-00013"},
    {"xerox bill above its type's ids",
     DocumentSeries::xerox,
     "XEROX",
     "XRX-00001",
     {{"ESV-00500", "ESAVAI"}, {"hand typed", "XEROX"}},
     "XRX-00003"},
    {"CRM lead", DocumentSeries::crmLead, "", "LEAD-00001", {{"LEAD-00099"}, {"LEAD-99X"}}, "LEAD-00100"},
    {"developer lead",
     DocumentSeries::developerLead,
     "",
     "DEV-LEAD-00001",
     {{"DEV-LEAD-00900"}, {"x"}},
     "DEV-LEAD-00003"},
    {"developer sale", DocumentSeries::developerSale, "", "DEV-SALE-00001", {{"DEV-SALE-00900"}}, "DEV-SALE-00002"},
};

// Series differ in what they count. GST-77B counts as 77, yet QUO-00050A is ignored. Receipts also
// stay above the ids: rows ADV-00001 and CREF-00002 hold ids 1 and 2, so the next receipt is
// REC-00003. Developer leads follow the ids alone, so DEV-LEAD-00900 and "x" lead to
// DEV-LEAD-00003. A bare "20" among purchase orders counts too and gives PO-00021.
TEST_P(EverySeriesTest, FirstNumberThenTheNumberAfterTheRowsItCounts)
{
    const SeriesCase &c = GetParam();
    const QString scope = QString::fromUtf8(c.scope);
    // Peeking first shows that it takes nothing: next() must still give the very same number.
    EXPECT_EQ(peek(c.series, scope), QString::fromUtf8(c.first));
    EXPECT_EQ(next(c.series, scope), QString::fromUtf8(c.first));
    // The number just taken is not stored, so only a kept counter moves on.
    const DocumentSeriesRule &rule = DocumentSeriesRules::of(c.series);
    if (rule.counter != DocumentSeriesRule::Counter::raisedToIssued) {
        EXPECT_EQ(next(c.series, scope), QString::fromUtf8(c.first));
    }

    // For a series with a kept counter, the number taken above has already raised it to 1. The
    // stored numbers are higher, so they decide the result.
    for (const Stored &row : c.stored)
        store(c.series, QString::fromUtf8(row.number), QString::fromUtf8(row.kind));
    // Again the peek comes before next(), as the call to next() may move the counter.
    EXPECT_EQ(peek(c.series, scope), QString::fromUtf8(c.afterStored));
    EXPECT_EQ(next(c.series, scope), QString::fromUtf8(c.afterStored));
}

INSTANTIATE_TEST_SUITE_P(Series, EverySeriesTest, ::testing::ValuesIn(kSeriesCases),
                         [](const ::testing::TestParamInfo<SeriesCase> &param) {
                             std::string name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so spaces, commas and hyphens become underscores. The cast
                             // is needed because isalnum() is undefined for negative char values.
                             // The index keeps names unique when two cases read alike; the first
                             // one becomes gst_bill_0.
                             for (const char c : std::string(param.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name + '_' + std::to_string(param.index);
                         });

TEST_F(DocumentNumbersSeriesTest, EverySeriesHasOneRuleAndOnePrefix)
{
    QStringList prefixes;
    for (const DocumentSeries series : DocumentSeriesRules::all()) {
        const DocumentSeriesRule &rule = DocumentSeriesRules::of(series);
        EXPECT_EQ(rule.series, series);
        const QString prefix = QString::fromLatin1(rule.prefix);
        // Two series with the same prefix could issue the same text for different documents.
        EXPECT_FALSE(prefixes.contains(prefix)) << rule.prefix;
        prefixes << prefix;
    }
    // Counts on unnumberedReturn being the last enumerator, with values running up from 0. A
    // series added after it needs this line to name the new last one.
    EXPECT_EQ(prefixes.size(), static_cast<int>(DocumentSeries::unnumberedReturn) + 1);
}

TEST_F(DocumentNumbersSeriesTest, NotesBillsAndReceiptsAreCountedApart)
{
    // One row each for a bill, two notes and a receipt. If series were mixed up, one of these
    // numbers would show in another series' result below.
    store(DocumentSeries::gstBill, QStringLiteral("GST-00050"));
    store(DocumentSeries::creditNote, QStringLiteral("CN-00007"));
    store(DocumentSeries::debitNote, QStringLiteral("DN-00003"));
    store(DocumentSeries::receipt, QStringLiteral("REC-00020"));
    const struct {
        DocumentSeries series;
        const char *expected;
    } cases[] = {
        {DocumentSeries::creditNote, "CN-00008"}, {DocumentSeries::debitNote, "DN-00004"},
        {DocumentSeries::gstBill, "GST-00051"},   {DocumentSeries::plainBill, "BILL-00001"},
        {DocumentSeries::receipt, "REC-00021"},   {DocumentSeries::advance, "ADV-00002"},
        {DocumentSeries::quotation, "QUO-00001"}, {DocumentSeries::supplierPayment, "SPAY-00001"},
    };
    // next() stores no document, so the calls do not disturb one another. The receipt has id 1 in
    // the table that advances share, so the first advance is ADV-00002, whereas plain bills ignore
    // GST-00050 altogether and start at 1.
    for (const auto &c : cases)
        EXPECT_EQ(next(c.series), QString::fromUtf8(c.expected)) << c.expected;
    EXPECT_EQ(DocumentNumbers::forReturn(ReturnKind::sale), DocumentSeries::creditNote);
    EXPECT_EQ(DocumentNumbers::forReturn(ReturnKind::purchase), DocumentSeries::debitNote);
}

TEST_F(DocumentNumbersSeriesTest, AKeptCounterNeverIssuesARemovedDocumentsNumberAgain)
{
    for (const DocumentSeries series :
         {DocumentSeries::gstBill, DocumentSeries::plainBill, DocumentSeries::quotation}) {
        const DocumentSeriesRule &rule = DocumentSeriesRules::of(series);
        // Raises the counter to 1. Once the row is stored and removed again, that counter is the
        // only trace of the number.
        const QString taken = next(series);
        const qint64 id = store(series, taken);
        erp::test::remove(*db, QString::fromLatin1(rule.table), QStringLiteral("id = ?"), {id});
        EXPECT_EQ(counter(series).toLongLong(), 1) << rule.prefix;
        // Worked out from rows alone this would be 1 again; the counter makes it 2. Peeking leaves
        // the counter as it is, and the next() that follows raises it to 2.
        EXPECT_EQ(peek(series), DocumentSeriesRules::format(series, 2)) << rule.prefix;
        EXPECT_EQ(next(series), DocumentSeriesRules::format(series, 2)) << rule.prefix;
        EXPECT_EQ(counter(series).toLongLong(), 2) << rule.prefix;
    }
}

TEST_F(DocumentNumbersSeriesTest, PurchaseCounterRecordsTheHighestNumberInUse)
{
    store(DocumentSeries::purchase, QStringLiteral("PUR-00007"));
    EXPECT_EQ(next(DocumentSeries::purchase), QStringLiteral("PUR-00008"));
    // Unlike the counters in the test above, this one holds the highest number found in the rows,
    // 7, and not the 8 just issued.
    EXPECT_EQ(counter(DocumentSeries::purchase).toLongLong(), 7);
    // The bill stored under the issued number moves the record to it; a
    // series without such a counter writes nothing.
    db->transaction([&](Transaction &txn) {
        // stored() only notes the number in the counter and adds no bill, so PUR-00007 is still
        // the only row in the table.
        DocumentNumbers::stored(txn, DocumentSeries::purchase, QStringLiteral("PUR-00008"));
        DocumentNumbers::stored(txn, DocumentSeries::quotation, QStringLiteral("QUO-00040"));
    });
    EXPECT_EQ(counter(DocumentSeries::purchase).toLongLong(), 8);
    // QUO-00040 leaves no mark, as the quotation counter is raised by next() and not by stored().
    EXPECT_EQ(counter(DocumentSeries::quotation).toLongLong(), 0);
    // The counter is only a record: lowering the numbers lowers the next.
    erp::test::execute(*db, QStringLiteral("UPDATE purchase_bills SET purchase_number = 'PUR-00002'"));
    // The counter stood at 8, but the only bill is now PUR-00002, so the answer is 3 and the
    // counter falls back to 2.
    EXPECT_EQ(next(DocumentSeries::purchase), QStringLiteral("PUR-00003"));
    EXPECT_EQ(counter(DocumentSeries::purchase).toLongLong(), 2);
}

TEST_F(DocumentNumbersSeriesTest, IdsDecideWhetherADeletedLastRowsNumberReturns)
{
    // A deleted CRM lead's id stays used through the table's AUTOINCREMENT
    // mark; a developer lead's number follows the ids still there.
    for (const DocumentSeries series : {DocumentSeries::crmLead, DocumentSeries::developerLead}) {
        const DocumentSeriesRule &rule = DocumentSeriesRules::of(series);
        // These texts hold no number of the series, so only the ids, 1 and 2, can decide what
        // comes next.
        store(series, QStringLiteral("first"));
        const qint64 last = store(series, QStringLiteral("second"));
        erp::test::remove(*db, QString::fromLatin1(rule.table), QStringLiteral("id = ?"), {last});
        // After row 2 is removed, the largest id left is 1. SQLite's AUTOINCREMENT mark still
        // remembers 2, so a series that reads the mark goes on to 3, and one that reads only the
        // ids gives 2 a second time.
        const bool marked = rule.floor == DocumentSeriesRule::Floor::largestIdAndMark;
        EXPECT_EQ(next(series), DocumentSeriesRules::format(series, marked ? 3 : 2)) << rule.prefix;
    }
}

TEST_F(DocumentNumbersSeriesTest, NumbersFromARowsOwnIdAreTheSameInCodeAndInSql)
{
    // After-service numbers are padded to three digits and grow past that, so 7 gives ASC-007 and
    // 1234 stays whole. The return and refund numbers are not padded at all.
    const struct {
        DocumentSeries series;
        qint64 id;
        const char *expected;
    } cases[] = {
        {DocumentSeries::afterService, 7, "ASC-007"},
        {DocumentSeries::afterService, 1234, "ASC-1234"},
        {DocumentSeries::afterService, 40, "ASC-040"},
        {DocumentSeries::unnumberedReturn, 3, "RET-3"},
        {DocumentSeries::unnumberedReturn, 120, "RET-120"},
        {DocumentSeries::saleReturnRefund, 7, "CREF-RET-7"},
        {DocumentSeries::purchaseReturnRefund, 12, "SREF-RET-12"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DocumentNumbers::ofRow(c.series, c.id), QString::fromUtf8(c.expected));
        // The repair of old rows numbers them in SQL; the file's own SQLite
        // must give the very text the stores write.
        const QVariant inSql = db->scalar(QStringLiteral("SELECT %1 FROM (SELECT ? AS id)")
                                              .arg(DocumentNumbers::ofRowSql(c.series, QStringLiteral("id"))),
                                          {c.id});
        // The subquery offers the bound id as a column named id, the name handed to ofRowSql(), so
        // the expression runs without needing a table.
        EXPECT_EQ(inSql.toString(), QString::fromUtf8(c.expected));
    }
    // A series numbered from its row's own id has no sequence to continue, so asking for its next
    // number is a caller's mistake and throws rather than giving a number.
    for (const DocumentSeries series : DocumentSeriesRules::all()) {
        if (!DocumentSeriesRules::of(series).fromOwnId)
            continue;
        EXPECT_THROW(next(series), ArgumentError);
        EXPECT_THROW(peek(series), ArgumentError);
    }
    EXPECT_EQ(DocumentNumbers::refundOfReturn(ReturnKind::sale), DocumentSeries::saleReturnRefund);
    EXPECT_EQ(DocumentNumbers::refundOfReturn(ReturnKind::purchase), DocumentSeries::purchaseReturnRefund);
    // The reverse is refused too: a series that is counted has no number that follows from a row
    // id.
    EXPECT_THROW(DocumentNumbers::ofRow(DocumentSeries::gstBill, 7), ArgumentError);
    EXPECT_THROW(DocumentNumbers::ofRowSql(DocumentSeries::receipt, QStringLiteral("id")), ArgumentError);
}

TEST_F(DocumentNumbersSeriesTest, ASequenceThatCannotGrowIsRefused)
{
    // 9223372036854775807 is the largest signed 64-bit value, so adding one would overflow. The
    // series must refuse with a sentence that names its prefix instead of wrapping round to a
    // negative number.
    const struct {
        DocumentSeries series;
        const char *stored;
        const char *sentence;
    } cases[] = {
        {DocumentSeries::gstBill, "GST-9223372036854775807", "No further GST numbers can be issued."},
        {DocumentSeries::advance, "ADV-9223372036854775807", "No further ADV numbers can be issued."},
        {DocumentSeries::creditNote, "CN-9223372036854775807", "No further CN numbers can be issued."},
        {DocumentSeries::purchase, "PUR-9223372036854775807", "No further PUR numbers can be issued."},
    };
    for (const auto &c : cases) {
        store(c.series, QString::fromUtf8(c.stored));
        EXPECT_EQ(failureOf([&] { next(c.series); }), QString::fromUtf8(c.sentence)) << c.stored;
    }
    // Lead digits too long for a whole number are refused, not skipped.
    store(DocumentSeries::crmLead, QStringLiteral("LEAD-99999999999999999999"));
    EXPECT_THROW(next(DocumentSeries::crmLead), FormatError);
    // E-Sevai digits too long for a whole number do not count.
    store(DocumentSeries::esavai, QStringLiteral("ESV-99999999999999999999"), QStringLiteral("ESAVAI"));
    EXPECT_EQ(next(DocumentSeries::esavai, QStringLiteral("ESAVAI")), QStringLiteral("ESV-00002"));
}

TEST_F(DocumentNumbersSeriesTest, IndexedReadsGiveTheSameNumberAsPlainOnes)
{
    // A newly opened database must already hold each index that the numbering code lists; the
    // names are used again below to drop them.
    const QList<PartialIndex> indexes = DocumentNumbers::indexes();
    for (const PartialIndex &index : indexes)
        EXPECT_TRUE(db->indexExists(index.name)) << index.name.toStdString();
    // Gives several series something to find, so the comparison is not just between first numbers
    // on empty tables.
    store(DocumentSeries::gstBill, QStringLiteral("GST-00031"));
    store(DocumentSeries::receipt, QStringLiteral("REC-00044"));
    store(DocumentSeries::supplierRefund, QStringLiteral("SREF-00005"));
    store(DocumentSeries::purchase, QStringLiteral("PUR-00017"));
    store(DocumentSeries::crmLead, QStringLiteral("LEAD-00100"));
    QList<DocumentSeries> series;
    for (const DocumentSeries each : DocumentSeriesRules::all()) {
        // Series numbered from their own row id are left out because peek() throws for them.
        if (!DocumentSeriesRules::of(each).fromOwnId)
            series << each;
    }
    // Uses peek() and not next(): taking numbers here would raise the kept counters, and the
    // second pass would then differ for that reason alone. The scope is the same in both passes,
    // so it cannot cause a difference either.
    QStringList indexed;
    for (const DocumentSeries each : series)
        indexed << peek(each, QStringLiteral("CCTV"));
    // From here on SQLite has to find the same rows without these indexes.
    for (const PartialIndex &index : indexes)
        erp::test::execute(*db, QStringLiteral("DROP INDEX %1").arg(SqlReader::quoteIdentifier(index.name)));
    QStringList plain;
    for (const DocumentSeries each : series)
        plain << peek(each, QStringLiteral("CCTV"));
    // Both lists follow the same order of series, so each number is compared with its own
    // counterpart.
    EXPECT_EQ(plain, indexed);
    // Equal lists could still be equally wrong, so two known results are checked: the rows
    // LEAD-00100 and PUR-00017 must lead to 101 and 18.
    EXPECT_TRUE(indexed.contains(QStringLiteral("LEAD-00101")));
    EXPECT_TRUE(indexed.contains(QStringLiteral("PUR-00018")));
}

} // namespace
} // namespace erp::test
