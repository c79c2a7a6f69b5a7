/*
 * Drives the serial-number dialogs of the inventory page with mouse clicks and typing, and checks
 * the texts they show and the values they leave in product_serials. A test seeds products and
 * serial rows, opens the page, then goes through the product details dialog to the one it wants.
 * The handler for a dialog is registered before the click that opens it, so the handlers nest as
 * deep as the dialogs do. Texts are copied into locals while a dialog is open and compared once
 * the handlers have run. The last test builds the warranty dialog on its own instead.
 */
#include "inventory_page_fixture.h"
#include "support/event_wait.h"

#include "pages/inventory/product_details_dialog.h"
#include "pages/inventory/serial_history_dialog.h"
#include "pages/inventory/serial_list_dialog.h"
#include "pages/inventory/serial_list_model.h"
#include "pages/inventory/serial_reconciliation_dialog.h"
#include "pages/inventory/serial_warranty_dialog.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace erp::test {
namespace {

class InventoryPageSerialsTest : public InventoryPageFixture {
protected:
    // Returns the result of the insert, which the tests use as the row's id. A default argument is
    // an invalid QVariant and means the column is not named in the insert at all:
    // addSerial(laptop, "SN-101", "AVAILABLE") writes three columns.
    qint64 addSerial(qint64 product, const char *serial, const char *status, const QVariant &purchaseDate = QVariant(),
                     const QVariant &months = QVariant(), const QVariant &end = QVariant())
    {
        QVariantMap row{{QStringLiteral("product_id"), product},
                        {QStringLiteral("serial_number"), QString::fromUtf8(serial)},
                        {QStringLiteral("status"), QString::fromUtf8(status)}};
        // Left out, a column keeps its default (empty text, 0 months).
        const std::pair<const char *, QVariant> optional[] = {
            {"purchase_date", purchaseDate}, {"warranty_months", months}, {"warranty_end_date", end}};
        for (const auto &[column, value] : optional) {
            // Validity is tested, not truth or emptiness, so a caller can still store 0 months or
            // an empty date on purpose.
            if (value.isValid())
                row.insert(QLatin1String(column), value);
        }
        return insert(*db, QStringLiteral("product_serials"), row);
    }

    // The session's clock reads this day.
    void today(const QDate &day)
    {
        // The page holds the session: it goes first.
        page.reset();
        // The day is captured by value because the clock is read long after this call returns. No
        // page is left afterwards: call open() before touching it again. Rows already in the
        // database stay, which lets one test look at the same serial on two days.
        session = makeSession(store, [day] { return QDateTime(day, QTime(9, 0)); });
    }

    void openDetailsAction(const QString &product, const char *action, const std::function<void()> &then = {})
    {
        // Registered before the card is clicked, or the dialog would come up with no handler. The
        // arguments are copied so the handler does not depend on the caller's temporaries. Running
        // then first lets the caller register a handler for the dialog that the action button is
        // about to open.
        onNextModalDialog<ProductDetailsDialog>(page.get(), [action, then](ProductDetailsDialog *details) {
            if (then)
                then();
            QTest::mouseClick(details->findChild<QPushButton *>(QLatin1String(action)), Qt::LeftButton);
        });
        clickCard(product);
    }

    static void clickCell(QTableView *table, int row, int column)
    {
        // visualRect answers in viewport coordinates, so the click has to go to the viewport; sent
        // to the table itself it would land off by the size of the headers. The cell must be
        // scrolled into view.
        const QRect cell = table->visualRect(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(InventoryPageSerialsTest, ReconciliationComparesStockWithAvailableSerials)
{
    // Both products get two available serials and one sold. Three compares 3 with 2 and
    // mismatches, Two compares 2 with 2 and matches. If the sold serial were counted, the two
    // answers would swap.
    const qint64 three = addProduct({.name = "Three", .stock = 3});
    const qint64 two = addProduct({.name = "Two", .stock = 2});
    for (qint64 product : {three, two}) {
        addSerial(product, product == three ? "A1" : "B1", "AVAILABLE");
        addSerial(product, product == three ? "A2" : "B2", "AVAILABLE");
        addSerial(product, product == three ? "A3" : "B3", "SOLD");
    }
    // Stock of 4 against no serials at all must give its own message, not a mismatch of 4 and 0.
    addProduct({.name = "Untracked", .stock = 4});
    open();
    const std::pair<const char *, const char *> cases[] = {
        {"Three", "MISMATCH: Stock is 3, but available serials are 2."},
        {"Two", "MATCH: Stock and available serial count are both 2."},
        {"Untracked", "No serial records found. This product may not use serial tracking."},
    };
    for (const auto &[name, expected] : cases) {
        QString result;
        bool viewOffered = false;
        openDetailsAction(QString::fromUtf8(name), "details-reconcile", [&] {
            onNextModalDialog<SerialReconciliationDialog>(page.get(), [&](SerialReconciliationDialog *dialog) {
                result = dialog->resultText();
                // A missing button is the expected answer for Untracked, so this asks findChild
                // and accepts null. It is read before the close click, while the dialog is still
                // there.
                viewOffered = dialog->findChild<QPushButton *>(QStringLiteral("view-serials")) != nullptr;
                QTest::mouseClick(child<QPushButton>(dialog, "reconciliation-close"), Qt::LeftButton);
            });
        });
        ASSERT_EVENTUALLY(!result.isEmpty(), erp::test::kGenerousWaitMs);
        EXPECT_EQ(result, QString::fromUtf8(expected));
        // The QByteArray makes this compare the text; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(viewOffered, QByteArray(name) != "Untracked");
    }
}

TEST_F(InventoryPageSerialsTest, TheListFiltersCountsAndFormatsRecords)
{
    const qint64 laptop = addProduct({.name = "Laptop", .stock = 2});
    addSerial(laptop, "SN-100", "AVAILABLE", QStringLiteral("2025-03-07 10:22:00"));
    addSerial(laptop, "SN-101", "AVAILABLE");
    addSerial(laptop, "ZX-9", "SOLD");
    addSerial(laptop, "SN-lower", "available");
    open();
    QString chipAll;
    QString chipFiltered;
    QString message;
    QStringList firstRow;
    bool done = false;
    openDetailsAction(QStringLiteral("Laptop"), "details-serials", [&] {
        onNextModalDialog<SerialListDialog>(page.get(), [&](SerialListDialog *dialog) {
            // Watches the model while the status and the search change it below. In this mode a
            // broken model rule is logged as a warning and does not fail the test.
            QAbstractItemModelTester tester(dialog->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
            chipAll = dialog->shownChip();
            for (int column = 0; column < dialog->model()->columnCount(); ++column)
                firstRow << dialog->model()->index(0, column).data().toString();
            auto *status = child<QComboBox>(dialog, "serial-status");
            status->setCurrentIndex(status->findText(QStringLiteral("Sold")));
            // Only ZX-9 is sold and its number does not contain sn-1, so the two conditions
            // together leave 0 of 4. The status alone would leave 1, which shows that the search
            // narrows the chosen status.
            QTest::keyClicks(child<QLineEdit>(dialog, "serial-search"), QStringLiteral("sn-1"));
            chipFiltered = dialog->shownChip();
            message = dialog->messageText();
            done = true;
            QTest::mouseClick(child<QPushButton>(dialog, "serial-list-close"), Qt::LeftButton);
        });
    });
    ASSERT_EVENTUALLY(done, erp::test::kGenerousWaitMs);
    EXPECT_EQ(chipAll, QStringLiteral("4/4"));
    EXPECT_EQ(chipFiltered, QStringLiteral("0/4"));
    EXPECT_EQ(message, QStringLiteral("No matching serial / barcode records found."));
    // The stored purchase time of 10:22 is dropped and the day is shown first. Columns without a
    // value show a dash, not an empty cell.
    EXPECT_EQ(firstRow.mid(0, 6),
              QStringList({QStringLiteral("1"), QStringLiteral("SN-100"), QStringLiteral("—"),
                           QStringLiteral("AVAILABLE"), QStringLiteral("—"), QStringLiteral("07-03-2025")}));
    EXPECT_EQ(firstRow.value(SerialListModel::Warranty), QStringLiteral("NO WARRANTY"));
}

TEST_F(InventoryPageSerialsTest, WarrantyIsSetFromThePurchaseDateAndReadAgainstToday)
{
    // The clock is set before open(), since setting it throws the page away.
    today(QDate(2026, 1, 31));
    const qint64 laptop = addProduct({.name = "Laptop"});
    const qint64 serial = addSerial(laptop, "SN-1", "AVAILABLE", QStringLiteral("2025-01-31"));
    open();
    // From the list: the record's history, then its warranty.
    const auto setMonths = [&](const QString &typed) {
        bool saved = false;
        openDetailsAction(QStringLiteral("Laptop"), "details-serials", [&] {
            onNextModalDialog<SerialListDialog>(page.get(), [&](SerialListDialog *list) {
                onNextModalDialog<SerialHistoryDialog>(page.get(), [&](SerialHistoryDialog *history) {
                    onNextModalDialog<SerialWarrantyDialog>(page.get(), [&](SerialWarrantyDialog *warranty) {
                        // This hint belongs to a field that is blank or 0, so the record must have
                        // no months whenever setMonths runs. Typing a number changes it to the
                        // second hint.
                        EXPECT_EQ(warranty->hintText(),
                                  QStringLiteral("Leave blank or enter 0 to remove the warranty."));
                        typeInto(child<QLineEdit>(warranty, "warranty-months"), typed);
                        EXPECT_EQ(warranty->hintText(), QStringLiteral("Warranty will start from the purchase date."));
                        QTest::mouseClick(child<QPushButton>(warranty, "warranty-save"), Qt::LeftButton);
                        // Says only that the innermost handler got this far; the stored date is
                        // waited for separately. The dialogs are then closed from the inside out,
                        // history before list.
                        saved = true;
                        QTest::mouseClick(child<QPushButton>(history, "history-close"), Qt::LeftButton);
                        QTest::mouseClick(child<QPushButton>(list, "serial-list-close"), Qt::LeftButton);
                    });
                    QTest::mouseClick(child<QPushButton>(history, "set-warranty"), Qt::LeftButton);
                });
                clickCell(list->table(), 0, SerialListModel::History);
            });
        });
        ASSERT_EVENTUALLY(saved, erp::test::kGenerousWaitMs);
    };
    setMonths(QStringLiteral("1"));
    // One month after 31 January has no 31st to land on, so the end falls back to the last day of
    // the month, 28 February 2025.
    ASSERT_EVENTUALLY_EQ(
        db->scalar(QStringLiteral("SELECT warranty_end_date FROM product_serials WHERE id = ?"), {serial}),
        QVariant(QStringLiteral("2025-02-28T00:00:00.000")), erp::test::kGenerousWaitMs);
    // Puts the months back to 0 so that the dialog opens with the hint setMonths expects. The old
    // end date stays, and the next save has to replace it.
    db->transaction([&](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("UPDATE product_serials SET warranty_months = 0 WHERE id = ?"), {serial});
    });
    setMonths(QStringLiteral("12"));
    ASSERT_EVENTUALLY_EQ(
        db->scalar(QStringLiteral("SELECT warranty_end_date FROM product_serials WHERE id = ?"), {serial}),
        QVariant(QStringLiteral("2026-01-31T00:00:00.000")), erp::test::kGenerousWaitMs);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT warranty_months FROM product_serials WHERE id = ?"), {serial}), 12);

    // The history reads the state against the session's today.
    for (const auto &[day, state] :
         {std::pair{QDate(2026, 1, 31), "ACTIVE"}, std::pair{QDate(2026, 2, 1), "EXPIRED"}}) {
        // The warranty ends on 2026-01-31. That day itself still counts as ACTIVE, and the day
        // after is the first EXPIRED one.
        today(day);
        open();
        QStringList lines;
        openDetailsAction(QStringLiteral("Laptop"), "details-serials", [&] {
            onNextModalDialog<SerialListDialog>(page.get(), [&](SerialListDialog *list) {
                onNextModalDialog<SerialHistoryDialog>(page.get(), [&](SerialHistoryDialog *history) {
                    lines = history->lines();
                    QTest::mouseClick(child<QPushButton>(history, "history-close"), Qt::LeftButton);
                    QTest::mouseClick(child<QPushButton>(list, "serial-list-close"), Qt::LeftButton);
                });
                clickCell(list->table(), 0, SerialListModel::History);
            });
        });
        ASSERT_EVENTUALLY(!lines.isEmpty(), erp::test::kGenerousWaitMs);
        // The list is searched for a whole line, so the label and the state must match exactly,
        // with nothing after them.
        EXPECT_TRUE(lines.contains(QStringLiteral("Warranty: ") + QLatin1String(state)))
            << lines.join(u'|').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Warranty End: 31-01-2026")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Purchase Date: 31-01-2025")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Sale Bill: —")));
    }
}

TEST_F(InventoryPageSerialsTest, WithoutAPurchaseDateOnlyRemovingTheWarrantyCanBeSaved)
{
    const qint64 laptop = addProduct({.name = "Laptop"});
    const qint64 serial = addSerial(laptop, "SN-1", "AVAILABLE", QVariant(), 6, QStringLiteral("2026-06-01"));
    QVariantMap record = db->rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE id = ?"), {serial}).value(0);
    // The dialog is a local with a parent. The host is declared first so that it is destroyed
    // last; the other way round it would delete a child that lives on the stack.
    auto host = std::make_unique<QWidget>();
    SerialWarrantyDialog dialog(*db, record, host.get());
    // Shown without blocking, so the steps below run straight on and need no handlers.
    dialog.show();
    auto *months = child<QLineEdit>(&dialog, "warranty-months");
    auto *save = child<QPushButton>(&dialog, "warranty-save");
    EXPECT_EQ(months->text(), QStringLiteral("6"));
    EXPECT_EQ(dialog.hintText(),
              QStringLiteral("Purchase date is missing. Add a valid purchase date before setting warranty."));
    EXPECT_TRUE(dialog.hintIsError());
    EXPECT_FALSE(save->isEnabled());
    // Without a purchase date neither 6 nor -1 can be saved. Zero can, because removing a warranty
    // needs no start date.
    typeInto(months, QStringLiteral("-1"));
    EXPECT_FALSE(save->isEnabled());
    typeInto(months, QStringLiteral("0"));
    EXPECT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    // Read without waiting: the save has to be done when the click returns. The end date seeded as
    // 2026-06-01 must be cleared along with the 6 months.
    const Row row = db->rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE id = ?"), {serial}).value(0);
    EXPECT_EQ(row.value(QStringLiteral("warranty_months")), 0);
    EXPECT_EQ(row.value(QStringLiteral("warranty_end_date")), QString());
    EXPECT_EQ(row.value(QStringLiteral("warranty_start_date")), QString());
}

} // namespace
} // namespace erp::test
