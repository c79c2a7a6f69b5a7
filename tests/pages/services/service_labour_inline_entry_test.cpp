/*
 * Exercises the inline labour entry of a job card, from typed fields to stored rows and back to
 * the table. Each widget test works on one card made in SetUp, opens the entry on it, and then
 * checks three things together: the rows in service_job_card_labour, the message shown to the
 * user, and how often the refresh callback ran. Accepted lines are stored and reset the fields,
 * whereas refused ones leave both the table and the typed text alone. Removal goes through a
 * confirmation dialog and is off when the entry is not editable.
 */
#include "pages/services/job_card_controls_fixture.h"

#include "pages/services/service_labour_inline_entry.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/entry/row_actions_delegate.h"

#include <QLineEdit>
#include <QPushButton>

namespace erp::test {
namespace {

class ServiceLabourInlineEntryTest : public JobCardControlsTest {
protected:
    // The card is created once the base fixture is ready. The entry, the direct inserts and
    // labourRows() all use this id, so they look at the same card.
    void SetUp() override
    {
        JobCardControlsTest::SetUp();
        card = newCard();
    }

    // Must run before fill() or shownLine(), which use the entry it stores. The window is the
    // parent and so owns the widget. Processing events lets the layout settle, so that later
    // clicks and focus checks meet real geometry.
    ServiceLabourInlineEntry *open(bool editable = true)
    {
        entry = new ServiceLabourInlineEntry(*session, *db, card, editable, refresher(), window.get());
        layout->addWidget(entry);
        QApplication::processEvents();
        return entry;
    }

    void fill(const QString &description, const QString &quantity, const QString &rate, const QString &hsn,
              const QString &gst)
    {
        FastLabourEntryRow *row = entry->entryRow();
        retype(row->description(), description);
        retype(row->hsn(), hsn);
        retype(row->quantity(), quantity);
        retype(row->rate(), rate);
        retype(row->gst(), gst);
    }

    // Sorted by id so that the last row is the one added most recently; the acceptance test relies
    // on this.
    Rows labourRows() const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM service_job_card_labour WHERE job_card_id = ? ORDER BY id"),
                            {card});
    }

    QVariantMap shownLine(int index) const { return entry->entryRow()->linesModel()->rowAt(index); }

    qint64 card = 0;
    ServiceLabourInlineEntry *entry = nullptr;
};

// describe() is static and works on a plain row, so this needs neither fixture nor database. In a
// stored row "amount" is the rate for one unit, while the amount shown is the line total.
TEST(ServiceLabourLineText, LinesWithoutTotalOrQuantityShowWhatTheyImply)
{
    struct Case {
        const char *name;
        QVariantMap row;
        QString quantity;
        QString rate;
        QString amount;
        QString gst;
    };
    // Without a total the line shows quantity times rate, 3 × 150 = 450, and a null total counts
    // as missing, 2 × 99.5 = 199. A missing quantity counts as 1. A stored total is shown even
    // when it disagrees: 150, not 2 × 100 = 200. Missing or empty GST reads as 0.
    const QList<Case> cases{
        {"without total", map({{"quantity", 3}, {"amount", 150.0}}), QStringLiteral("3"), QStringLiteral("₹150.00"),
         QStringLiteral("₹450.00"), QStringLiteral("0")},
        {"without quantity", map({{"amount", 250.0}, {"gst_percentage", 18.0}}), QStringLiteral("1"),
         QStringLiteral("₹250.00"), QStringLiteral("₹250.00"), QStringLiteral("18")},
        {"null total and empty GST",
         map({{"quantity", 2}, {"amount", 99.5}, {"total", QVariant()}, {"gst_percentage", QString()}}),
         QStringLiteral("2"), QStringLiteral("₹99.50"), QStringLiteral("₹199.00"), QStringLiteral("0")},
        {"stored total wins", map({{"quantity", 2}, {"amount", 100.0}, {"total", 150.0}}), QStringLiteral("2"),
         QStringLiteral("₹100.00"), QStringLiteral("₹150.00"), QStringLiteral("0")},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const FastLabourExistingRow line = ServiceLabourInlineEntry::describe(item.row);
        EXPECT_EQ(line.quantity, item.quantity);
        EXPECT_EQ(line.rate, item.rate);
        EXPECT_EQ(line.amount, item.amount);
        EXPECT_EQ(line.gstPercentage, item.gst);
    }
}

TEST_F(ServiceLabourInlineEntryTest, StoredLinesShowInTheTable)
{
    insert(*db, QStringLiteral("service_job_card_labour"),
           map({{"job_card_id", card},
                {"description", QStringLiteral("Cabling")},
                {"hsn_code", QStringLiteral("998719")},
                {"quantity", 3},
                {"amount", 150.0},
                {"total", 450.0},
                {"gst_percentage", 18.0}}));
    open();
    const QVariantMap cabling = shownLine(0);
    EXPECT_EQ(cabling.value(QStringLiteral("description")).toString(), QStringLiteral("Cabling"));
    EXPECT_EQ(cabling.value(QStringLiteral("hsn_code")).toString(), QStringLiteral("998719"));
    EXPECT_EQ(cabling.value(QStringLiteral("quantity")).toString(), QStringLiteral("3"));
    // The shown amount comes from the stored total of 450, not from the column named "amount",
    // which holds the rate of 150.
    EXPECT_EQ(cabling.value(QStringLiteral("amount")).toString(), QStringLiteral("₹450.00"));
    EXPECT_EQ(cabling.value(QStringLiteral("gst_percentage")).toString(), QStringLiteral("18"));
}

TEST_F(ServiceLabourInlineEntryTest, AcceptedEntriesAreStoredAndTheRowIsReadyForTheNext)
{
    struct Case {
        QString quantity;
        QString rate;
        QString gst;
        QVariant storedGst;
        double total;
    };
    // These are the accepted edges: a zero rate, and GST at both ends of 0 to 100. Empty GST is
    // stored as null, whereas a typed "0" is stored as 0.0. The total leaves GST out, so 3 × 99.99
    // stays 299.97 even at 100 percent.
    const QList<Case> cases{{QStringLiteral("2"), QStringLiteral("350.5"), QString(), QVariant(), 701.0},
                            {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), 0.0, 0.0},
                            {QStringLiteral("3"), QStringLiteral("99.99"), QStringLiteral("100"), 100.0, 299.97}};
    open();
    for (int i = 0; i < cases.size(); ++i) {
        const Case &item = cases.at(i);
        SCOPED_TRACE(QStringLiteral("gst '%1'").arg(item.gst).toStdString());
        // The blanks around the description and HSN code are there to be trimmed before storing,
        // as the checks below expect.
        fill(QStringLiteral("  Camera fitting %1 ").arg(i), item.quantity, item.rate, QStringLiteral(" 998719 "),
             item.gst);
        // Return in the rate field submits the line, so the add button is not needed.
        QTest::keyClick(entry->entryRow()->rate(), Qt::Key_Return);
        QApplication::processEvents();

        const Rows rows = labourRows();
        // The cases share one card and one open entry, so rows, ids and refreshes each grow by one
        // per pass.
        ASSERT_EQ(rows.size(), i + 1);
        const Row &stored = rows.last();
        EXPECT_EQ(stored.value(QStringLiteral("description")).toString(), QStringLiteral("Camera fitting %1").arg(i));
        EXPECT_EQ(stored.value(QStringLiteral("quantity")).toLongLong(), item.quantity.toLongLong());
        EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("amount")).toDouble(), item.rate.toDouble());
        EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("total")).toDouble(), item.total);
        EXPECT_EQ(stored.value(QStringLiteral("hsn_code")).toString(), QStringLiteral("998719"));
        // Null is checked on its own because a null value would also convert to 0.0 and pass for a
        // typed zero.
        EXPECT_EQ(stored.value(QStringLiteral("gst_percentage")).isNull(), item.storedGst.isNull());
        if (!item.storedGst.isNull()) {
            EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("gst_percentage")).toDouble(), item.storedGst.toDouble());
        }
        EXPECT_FALSE(stored.value(QStringLiteral("created_at")).toString().isEmpty());

        FastLabourEntryRow *row = entry->entryRow();
        // After a successful add the row is ready for the next line: quantity returns to its
        // default of 1, the other fields checked here are empty, and focus is back on the
        // description.
        EXPECT_EQ(row->quantity()->text(), QStringLiteral("1"));
        EXPECT_TRUE(row->description()->text().isEmpty());
        EXPECT_TRUE(row->rate()->text().isEmpty());
        EXPECT_TRUE(row->gst()->text().isEmpty());
        EXPECT_TRUE(row->description()->hasFocus());
        EXPECT_EQ(snack(), ServiceLabourInlineEntry::kAdded);
        EXPECT_EQ(entry->labourIds().size(), i + 1);
        EXPECT_EQ(refreshes, i + 1);
    }
}

TEST_F(ServiceLabourInlineEntryTest, UnacceptableEntriesAreRefusedWithTheRule)
{
    struct Case {
        QString quantity;
        QString rate;
        QString gst;
    };
    // Each case breaks one rule while its other fields stay valid: GST outside 0 to 100, a
    // quantity that is fractional, zero or empty, or a rate that is not a number.
    const QList<Case> cases{{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("101")},
                            {QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("-1")},
                            {QStringLiteral("1.5"), QStringLiteral("100"), QString()},
                            {QStringLiteral("0"), QStringLiteral("100"), QString()},
                            {QString(), QStringLiteral("100"), QString()},
                            {QStringLiteral("1"), QStringLiteral("."), QString()},
                            {QStringLiteral("1"), QStringLiteral("abc"), QString()}};
    open();
    for (const Case &item : cases) {
        SCOPED_TRACE(
            QStringLiteral("qty '%1' rate '%2' gst '%3'").arg(item.quantity, item.rate, item.gst).toStdString());
        // Without this the message left by the previous case would satisfy the check even if the
        // current one showed nothing.
        clearSnack();
        fill(QStringLiteral("Camera fitting"), item.quantity, item.rate, QString(), item.gst);
        entry->entryRow()->addButton()->click();
        EXPECT_EQ(snack(), ServiceLabourInlineEntry::kInvalidEntry);
        EXPECT_EQ(entry->entryRow()->description()->text(), QStringLiteral("Camera fitting"));
        EXPECT_EQ(entry->entryRow()->quantity()->text(), item.quantity);
    }
    // Checked after the loop, so a single stored row or refresh from any case fails the test.
    EXPECT_TRUE(labourRows().isEmpty());
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ServiceLabourInlineEntryTest, AnInvoicedCardRefusesTheLineAndKeepsTheFields)
{
    open();
    // The card is locked after the entry was opened as editable, so the add button still works and
    // the refusal has to come from the attempt to store the line.
    lockCard(card);
    fill(QStringLiteral("Camera fitting"), QStringLiteral("2"), QStringLiteral("300"), QString(), QString());
    entry->entryRow()->addButton()->click();
    EXPECT_EQ(snack(), QStringLiteral("Could not add labour: Bad state: Parts and Labour are locked while the "
                                      "Service Invoice is active. Cancel the invoice to reopen this Job Card."));
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(entry->entryRow()->description()->text(), QStringLiteral("Camera fitting"));
    EXPECT_EQ(entry->entryRow()->quantity()->text(), QStringLiteral("2"));
    EXPECT_TRUE(labourRows().isEmpty());
    // A failed add must also end the busy state, or the entry would remain stuck after the error.
    EXPECT_FALSE(entry->isBusy());
}

TEST_F(ServiceLabourInlineEntryTest, RemovalAsksThenDeletesAndALockedCardOffersNeither)
{
    insert(*db, QStringLiteral("service_job_card_labour"),
           map({{"job_card_id", card},
                {"description", QStringLiteral("Cabling")},
                {"quantity", 1},
                {"amount", 150.0},
                {"total", 150.0}}));
    open();
    QString title;
    QString question;
    // Registered before the click so that the handler is in place when the dialog appears. It
    // copies the texts out first, because confirming closes the dialog.
    onDialog<ConfirmDialog>([&](ConfirmDialog *dialog) {
        title = dialog->windowTitle();
        question = dialog->informativeText();
        dialog->confirmButton()->click();
    });
    EntryLinesTable *table = entry->entryRow()->linesTable();
    // The remove action is the first one in column 7. The cell is looked up on each call, so the
    // same lambda still works after the table has been reloaded.
    const auto clickRemove = [table] {
        const QRect cell = table->visualRect(table->model()->index(0, 7));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, RowActionsDelegate::actionCentre(cell, 0));
    };
    clickRemove();
    // The deletion may finish after the click returns, so the test waits for the id to disappear
    // before it looks at the database.
    ASSERT_TRUE(eventually([this] { return entry->labourIds().isEmpty(); })) << "the line was never removed";
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(title, QStringLiteral("Delete Labour?"));
    EXPECT_EQ(question, QStringLiteral("Remove \"Cabling\"?"));
    EXPECT_TRUE(labourRows().isEmpty());
    EXPECT_TRUE(entry->labourIds().isEmpty());
    EXPECT_EQ(refreshes, 1);

    const qint64 kept = insert(*db, QStringLiteral("service_job_card_labour"),
                               map({{"job_card_id", card}, {"description", QStringLiteral("Visit")}, {"amount", 1.0}}));
    entry->setEditable(false);
    // The new row was written straight to the database, so the entry has to reload before there is
    // a line to click on.
    entry->reload();
    EXPECT_FALSE(entry->entryRow()->addButton()->isEnabled());
    EXPECT_FALSE(entry->entryRow()->description()->isEnabled());
    bool asked = false;
    // This handler would confirm the deletion if a dialog did open, so a lock that failed would
    // show up twice: in the flag and in the missing row.
    onDialog<ConfirmDialog>([&asked](ConfirmDialog *dialog) {
        asked = true;
        dialog->confirmButton()->click();
    });
    clickRemove();
    // Pending events are run first, so a dialog that opens late is still noticed.
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(asked);
    EXPECT_EQ(entry->labourIds(), QList<qint64>{kept});
}

} // namespace
} // namespace erp::test
