/*
 * Checks what the return tables refuse and what they let through, by writing rows directly and
 * then trying to edit or delete them with plain SQL. A refused statement comes back as text, and
 * the tests match the message that the guard raises. Other tests cut the database back to an older
 * shape, run ReturnSchema::ensure, a reopening or the upgrade steps over it, and read what
 * results. Order counts: lines go in before their note is posted, and db must be pointed at the
 * database again after a close.
 */
#include "return_fixture.h"

#include "database/returns/return_credit_store.h"
#include "database/schema/return_schema.h"

namespace erp::test {
namespace {

class ReturnSchemaTest : public ReturnsDatabaseTest {
protected:
    // Returns the new row's id, which insertLine needs as its return_id. The split is balanced:
    // 100 total = 100 due reduction + 0 credit + 0 refund, so changing one part alone breaks the
    // sum. The default state leaves the note open for lines; a test that needs none can write a
    // posted note at once.
    qint64 insertNote(const QString &key, const QString &state = QStringLiteral("posting"))
    {
        return insert(*db, QStringLiteral("document_returns"),
                      map({{"request_key", key},
                           {"request_body", QStringLiteral("[]")},
                           {"kind", QStringLiteral("sale")},
                           {"source_id", 1},
                           {"source_number", QStringLiteral("GST-1")},
                           {"party_id", 1},
                           {"branch", QStringLiteral("Head Office")},
                           {"return_date", QStringLiteral("2026-05-01T10:00:00.000")},
                           {"financial_year", QStringLiteral("2026-27")},
                           {"reason", QStringLiteral("Damaged")},
                           {"actor_id", 1},
                           {"settlement", QStringLiteral("credit")},
                           {"payment_mode", QStringLiteral("Cash")},
                           {"reference", QString(QStringLiteral(""))},
                           {"total_paise", 100},
                           {"due_reduction_paise", 100},
                           {"credit_paise", 0},
                           {"refund_paise", 0},
                           {"state", state}}));
    }
    // Leaves a refused insert to reach the caller, so a test can wrap the call in failureOf and
    // read the guard's message. The amounts agree with each other: 100 taxable and no tax make a
    // total of 100.
    qint64 insertLine(qint64 noteId, qint64 item)
    {
        return insert(*db, QStringLiteral("document_return_lines"),
                      map({{"return_id", noteId},
                           {"source_item_id", item},
                           {"quantity", 1},
                           {"snapshot", QStringLiteral("{}")},
                           {"taxable_paise", 100},
                           {"cgst_paise", 0},
                           {"sgst_paise", 0},
                           {"igst_paise", 0},
                           {"total_paise", 100},
                           {"serial_ids", QStringLiteral("[]")}}));
    }
    // Runs the statement for real and returns the failure text, or an empty string when it went
    // through. A statement that is not refused therefore changes the data the later checks read.
    QString failing(const QString &sql, const QVariantList &args = {})
    {
        return failureOf([&] { execute(*db, sql, args); });
    }
    // Counts tables, indexes and triggers alike, so a guard that is lost or made twice under
    // another name changes the figure. It cannot notice a guard replaced by one with the same name
    // but another body.
    qint64 objects() const
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%return%'")).toLongLong();
    }
};

TEST_F(ReturnSchemaTest, GuardsKeepPostedNotesAndLinesAsTheyWere)
{
    const qint64 posting = insertNote(QStringLiteral("note-key-posting-0001"));
    insertLine(posting, 7);
    // Has to come after insertLine: once the note is posted, its lines can no longer be added, as
    // the check after the loop shows.
    rawUpdate(*db, QStringLiteral("UPDATE document_returns SET state = 'posted' WHERE id = ?"), {posting});
    // The costs and allocations tables each need a row here. SQLite triggers fire once per
    // affected row, so an UPDATE or DELETE over an empty table would pass without reaching its
    // guard.
    insert(*db, QStringLiteral("return_server_costs"),
           map({{"return_id", posting},
                {"source_item_id", 7},
                {"server_return_id", 90},
                {"receipt_version", QStringLiteral("1")},
                {"cost_basis", QStringLiteral("unknown")}}));
    insert(*db, QStringLiteral("return_credit_allocations"),
           map({{"request_key", QStringLiteral("credit-key-00000001")},
                {"request_body", QStringLiteral("[]")},
                {"return_id", posting},
                {"kind", QStringLiteral("sale")},
                {"target_id", 2},
                {"party_id", 1},
                {"branch", QStringLiteral("Head Office")},
                {"amount_paise", 50},
                {"allocation_date", QStringLiteral("2026-05-02")},
                {"actor_id", 1}}));
    const QString id = QString::number(posting);
    // Pairs a statement that must be refused with a piece of the message it must raise, so a
    // refusal for some other reason does not count as a pass.
    struct Case {
        QString sql;
        QString message;
    };
    // The statements without a WHERE clause hit the one row written above. Setting the state back
    // to posting is among them because a reopened note would accept lines again.
    const QList<Case> cases = {
        {QStringLiteral("UPDATE document_returns SET reason = 'x' WHERE id = ") + id,
         QStringLiteral("Posted return notes cannot be edited")},
        {QStringLiteral("UPDATE document_returns SET state = 'posting' WHERE id = ") + id,
         QStringLiteral("Posted return notes cannot be edited")},
        {QStringLiteral("DELETE FROM document_returns WHERE id = ") + id,
         QStringLiteral("Return notes cannot be deleted")},
        {QStringLiteral("UPDATE document_return_lines SET quantity = 2"),
         QStringLiteral("Posted return items cannot be changed")},
        {QStringLiteral("DELETE FROM document_return_lines"), QStringLiteral("Posted return items cannot be changed")},
        {QStringLiteral("UPDATE return_server_costs SET cost_paise = 5"),
         QStringLiteral("Server cost receipt cannot be changed")},
        {QStringLiteral("DELETE FROM return_server_costs"), QStringLiteral("Server cost receipt cannot be changed")},
        {QStringLiteral("UPDATE return_credit_allocations SET amount_paise = 60"),
         QStringLiteral("Credit allocations cannot be edited")},
        {QStringLiteral("DELETE FROM return_credit_allocations"),
         QStringLiteral("Credit allocations cannot be deleted")},
    };
    // On a mismatch the streamed text calls failing a second time, so the statement runs twice.
    // The text shown is from the second run, which may differ if the first one changed the row.
    for (const Case &c : cases)
        EXPECT_TRUE(failing(c.sql).contains(c.message))
            << c.sql.toStdString() << " -> " << failing(c.sql).toStdString();
    EXPECT_TRUE(
        failureOf([&] { insertLine(posting, 8); }).contains(QStringLiteral("Posted return items cannot be changed")));

    // Only sync_status moves; an update that changes nothing passes.
    execute(*db, QStringLiteral("UPDATE document_returns SET sync_status = 'synced' WHERE id = ") + id);
    // Cash is the mode insertNote already stored, so the guard has to compare old and new values;
    // refusing by the columns an UPDATE names would fail here.
    execute(*db, QStringLiteral("UPDATE document_returns SET payment_mode = 'Cash' WHERE id = ") + id);
    execute(*db, QStringLiteral("UPDATE return_credit_allocations SET sync_status = 'synced'"));
    // Reads the value back, since an update that was quietly ignored would raise no failure
    // either.
    EXPECT_EQ(rowOf("document_returns", posting).value(QStringLiteral("sync_status")).toString(),
              QStringLiteral("synced"));

    // A note still posting takes lines; no note can go, posted or not.
    const qint64 open = insertNote(QStringLiteral("note-key-posting-0002"));
    // This is the same call that was refused for the posted note, so the guard must look at the
    // state of the note the line belongs to.
    insertLine(open, 9);
    EXPECT_TRUE(failing(QStringLiteral("DELETE FROM document_returns WHERE id = ") + QString::number(open))
                    .contains(QStringLiteral("Return notes cannot be deleted")));
    // The split must add up.
    EXPECT_FALSE(
        failing(QStringLiteral("UPDATE document_returns SET credit_paise = 1 WHERE id = ") + QString::number(open))
            .isEmpty());
}

TEST_F(ReturnSchemaTest, SyncOutboxGuardsHoldFrozenRequests)
{
    // Written as posted straight away, because this test adds no lines and only needs a note for
    // the outbox row to point at.
    const qint64 note = insertNote(QStringLiteral("note-key-posting-0003"), QStringLiteral("posted"));
    // No status is given, so the row starts with whatever the table sets by default. Being the
    // only row written to this outbox, it is the one that the statements without a WHERE clause
    // below act on.
    insert(*db, QStringLiteral("return_sync_outbox"),
           map({{"local_return_id", note},
                {"endpoint", QStringLiteral("https://erp.example")},
                {"server_user_id", 3},
                {"local_user_id", 1},
                {"device_id", QString(48, QLatin1Char('a'))},
                {"request_json", QStringLiteral("{}")}}));
    insert(*db, QStringLiteral("return_credit_outbox"),
           map({{"local_allocation_id", 1},
                {"endpoint", QStringLiteral("https://erp.example")},
                {"server_user_id", 3},
                {"local_user_id", 1},
                {"device_id", QString(48, QLatin1Char('a'))},
                {"request_json", QStringLiteral("{}")}}));
    EXPECT_TRUE(failing(QStringLiteral("UPDATE return_sync_outbox SET request_json = '[]'"))
                    .contains(QStringLiteral("Frozen return requests and receipts cannot be rebound")));
    EXPECT_TRUE(failing(QStringLiteral("DELETE FROM return_sync_outbox"))
                    .contains(QStringLiteral("Frozen return requests cannot be discarded")));
    EXPECT_TRUE(failing(QStringLiteral("UPDATE return_credit_outbox SET endpoint = 'x'"))
                    .contains(QStringLiteral("Frozen credit request cannot be rebound")));
    EXPECT_TRUE(failing(QStringLiteral("DELETE FROM return_credit_outbox"))
                    .contains(QStringLiteral("Frozen credit request cannot be discarded")));
    // Recording the server's answer has to stay possible while the request itself is frozen. It
    // runs through execute rather than failing, so a refusal here fails the test instead of being
    // turned into text.
    execute(*db, QStringLiteral("UPDATE return_sync_outbox SET status = 'synced', server_return_id = 5"));
    // The same guard now protects the receipt: with status synced and server id 5 stored, the row
    // cannot go back to review, although its status was free to move one statement earlier.
    EXPECT_TRUE(failing(QStringLiteral("UPDATE return_sync_outbox SET status = 'review'"))
                    .contains(QStringLiteral("Frozen return requests and receipts cannot be rebound")));
    // Status and message may move on the credit row too; the endpoint refused above is part of
    // what was frozen.
    execute(*db, QStringLiteral("UPDATE return_credit_outbox SET status = 'review', message = 'Refused'"));
    EXPECT_TRUE(db->tableExists(QStringLiteral("return_download_map")));
    EXPECT_TRUE(db->tableExists(QStringLiteral("return_credit_download_map")));
    EXPECT_TRUE(db->tableExists(QStringLiteral("return_sync_messages")));
}

TEST_F(ReturnSchemaTest, EnsuringAgainLeavesOneCopyAndGuardsNewColumns)
{
    // Taken from a schema that is already in place, so the second ensure must find everything
    // there. One extra or missing object makes the two counts differ.
    const qint64 before = objects();
    db->transaction([](Transaction &txn) { ReturnSchema::ensure(txn); });
    EXPECT_EQ(objects(), before);

    const qint64 note = insertNote(QStringLiteral("note-key-posting-0004"), QStringLiteral("posted"));
    // The space in the name matters: a guard built from the table's column list has to quote each
    // name, or the SQL that creates the trigger would not parse.
    execute(*db, QStringLiteral("ALTER TABLE document_returns ADD COLUMN \"note text\" TEXT"));
    execute(*db, QStringLiteral("ALTER TABLE return_credit_allocations ADD COLUMN memo TEXT"));
    // Reopening is what should extend the guards to the two added columns. The pointer is fetched
    // again because db was taken from the database that has just been closed.
    DatabaseHelper::instance().closeDatabase();
    db = &DatabaseHelper::instance().database();
    // The guards must be replaced rather than joined by a second set. The two new columns do not
    // count, as sqlite_master holds no entry for a column.
    EXPECT_EQ(objects(), before);
    // The column is still NULL for this note, so writing 'x' is a real change and not the harmless
    // rewrite that the guard lets through.
    EXPECT_TRUE(failing(QStringLiteral("UPDATE document_returns SET \"note text\" = 'x' WHERE id = ?"), {note})
                    .contains(QStringLiteral("Posted return notes cannot be edited")));
    // The rebuilt guard must still leave sync_status free, or posted notes could no longer record
    // how their sync went.
    execute(*db, QStringLiteral("UPDATE document_returns SET sync_status = 'review' WHERE id = ?"), {note});
}

TEST_F(ReturnSchemaTest, OldLinesGetBothCostColumns)
{
    // A file whose lines predate costs, and one that got only the first column.
    for (const bool halfway : {false, true}) {
        // SQLite drops a table's triggers together with it, so each pass starts from a bare table.
        // The second pass also throws away the table that the first one repaired.
        execute(*db, QStringLiteral("DROP TABLE document_return_lines"));
        execute(*db,
                QStringLiteral("CREATE TABLE document_return_lines (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "return_id INTEGER NOT NULL, source_item_id INTEGER NOT NULL, product_id INTEGER, "
                               "quantity INTEGER NOT NULL, snapshot TEXT NOT NULL, taxable_paise INTEGER NOT NULL, "
                               "cgst_paise INTEGER NOT NULL, sgst_paise INTEGER NOT NULL, igst_paise INTEGER NOT "
                               "NULL, total_paise INTEGER NOT NULL, serial_ids TEXT NOT NULL)"));
        // SQLite refuses to add a column that already exists. With cost_paise present and
        // cost_basis missing, ensure has to test for each column by itself instead of adding both
        // after one check.
        if (halfway)
            execute(*db, QStringLiteral("ALTER TABLE document_return_lines ADD COLUMN cost_paise INTEGER"));
        // Written before ensure runs, so the row shows what the added columns hold for existing
        // data.
        execute(*db, QStringLiteral("INSERT INTO document_return_lines (return_id, source_item_id, quantity, snapshot, "
                                    "taxable_paise, cgst_paise, sgst_paise, igst_paise, total_paise, serial_ids) "
                                    "VALUES (1, 1, 1, '{}', 1, 0, 0, 0, 1, '[]')"));
        db->transaction([](Transaction &txn) { ReturnSchema::ensure(txn); });
        const Row line =
            db->rawQuery(QStringLiteral("SELECT cost_paise, cost_basis FROM document_return_lines")).first();
        // An old line's cost must stay NULL. A zero would read as goods that cost nothing, while
        // NULL with the basis unknown says that no cost was recorded.
        EXPECT_TRUE(line.value(QStringLiteral("cost_paise")).isNull());
        EXPECT_EQ(line.value(QStringLiteral("cost_basis")).toString(), QStringLiteral("unknown"));
    }
}

// A file from before notes were numbered: its posted notes take numbers in
// the order they were posted, credit and debit notes each in their own
// series, when it is next opened; a note still being posted takes none, and
// a number once given stays.
TEST_F(ReturnSchemaTest, OlderPostedNotesAreNumberedInPostingOrderOnce)
{
    // The trigger and the index go first because SQLite will not drop a column that either of them
    // still uses. With the trigger gone, the rows below can also be shaped freely.
    execute(*db, QStringLiteral("DROP TRIGGER return_note_immutable"));
    execute(*db, QStringLiteral("DROP INDEX idx_returns_note_number"));
    execute(*db, QStringLiteral("ALTER TABLE document_returns DROP COLUMN note_number"));
    const qint64 first = insertNote(QStringLiteral("note-key-older-00001"), QStringLiteral("posted"));
    const qint64 posting = insertNote(QStringLiteral("note-key-older-00002"));
    const qint64 debit = insertNote(QStringLiteral("note-key-older-00003"));
    // insertNote writes sale notes only, so the purchase kind that leads to a DN number is set
    // afterwards, in the same statement that posts the note.
    execute(*db, QStringLiteral("UPDATE document_returns SET kind = 'purchase', state = 'posted' WHERE id = ?"),
            {debit});
    insertNote(QStringLiteral("note-key-older-00004"), QStringLiteral("posted"));

    // Reads in id order, which is the order of insertion. A NULL number turns into an empty string
    // here, so the list alone cannot tell NULL from blank text.
    const auto numbers = [this] {
        QStringList out;
        for (const Row &row : db->rawQuery(QStringLiteral("SELECT note_number FROM document_returns ORDER BY id")))
            out << row.value(QStringLiteral("note_number")).toString();
        return out;
    };
    db->transaction([](Transaction &txn) { ReturnSchema::ensure(txn); });
    // By id: the first sale note takes CN-00001, the posting note takes nothing, the purchase note
    // opens its own series with DN-00001, and the last sale note takes CN-00002. With one shared
    // counter it would have got 3.
    const QStringList expected{QStringLiteral("CN-00001"), QString(), QStringLiteral("DN-00001"),
                               QStringLiteral("CN-00002")};
    EXPECT_EQ(numbers(), expected);
    // Settles what the list comparison leaves open: the number is really NULL, not blank text.
    EXPECT_TRUE(db->rawQuery(QStringLiteral("SELECT note_number FROM document_returns WHERE id = ?"), {posting})
                    .first()
                    .value(QStringLiteral("note_number"))
                    .isNull());
    // Reopening goes over a file whose notes already have numbers, and must not hand out new ones.
    DatabaseHelper::instance().closeDatabase();
    db = &DatabaseHelper::instance().database();
    EXPECT_EQ(numbers(), expected);
    EXPECT_TRUE(failing(QStringLiteral("UPDATE document_returns SET note_number = 'CN-00009' WHERE id = ?"), {first})
                    .contains(QStringLiteral("Posted return notes cannot be edited")));
    // This note is still posting, so the guard on posted notes does not apply. What must stop the
    // update is that the first note already holds CN-00001, which shows that uniqueness was
    // restored after the index was dropped.
    EXPECT_FALSE(failing(QStringLiteral("UPDATE document_returns SET note_number = 'CN-00001' WHERE id = ?"), {posting})
                     .isEmpty())
        << "one number, one note";
}

} // namespace
} // namespace erp::test

#include "database/schema/schema_migration.h"

namespace erp::test {
namespace {

TEST_F(ReturnSchemaTest, UpgradeFromBeforeVersion53CreatesTheReturnStores)
{
    // One list drives both the dropping and the final check, so a table added here is covered by
    // both.
    const QStringList tables = {
        QStringLiteral("return_credit_outbox"),       QStringLiteral("return_download_map"),
        QStringLiteral("return_download_issues"),     QStringLiteral("return_download_state"),
        QStringLiteral("return_credit_download_map"), QStringLiteral("return_sync_messages"),
        QStringLiteral("return_sync_outbox"),         QStringLiteral("return_credit_allocations"),
        QStringLiteral("document_return_lines"),      QStringLiteral("document_returns"),
        QStringLiteral("return_server_costs")};
    // The tables' triggers disappear along with them, so the triggers counted at the end can only
    // come from the upgrade.
    for (const QString &table : tables)
        execute(*db, QStringLiteral("DROP TABLE %1").arg(table));
    // The fixture's database is already up to date, so the steps are called directly with 52 as
    // the starting version and 56 as the target.
    db->transaction([](Transaction &txn) { SchemaMigration::runUpgradeSteps(txn, 52, 56); });
    for (const QString &table : tables)
        EXPECT_TRUE(db->tableExists(table)) << table.toStdString();
    // Trigger names are unique within a SQLite schema, so a count of 3 means that each of the
    // three named guards exists.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                                        "('return_note_immutable', 'return_credit_immutable', 'return_outbox_frozen')"))
                  .toLongLong(),
              3);
}

} // namespace
} // namespace erp::test
