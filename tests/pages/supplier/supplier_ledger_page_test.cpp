/*
 * Checks a supplier's ledger page: its balance figures, purchase cards, return and settlement
 * histories, and the ways on to bill details and payment. Tests write suppliers, bills, payments
 * and settlements to the database, then open the ledger and read its figures by object name. Due
 * is the opening balance plus purchases less what was paid; a result below zero counts as an
 * advance and not as a negative due. Dialog callbacks are queued before the click that opens the
 * dialog.
 */
#include "supplier_screen_fixture.h"
#include "support/event_wait.h"

#include "pages/supplier/supplier_ledger_page.h"
#include "pages/supplier/supplier_payment_page.h"
#include "pages/supplier/supplier_purchase_details_dialog.h"
#include "support/find_child.h"
#include "widgets/card_list_view.h"

#include <QListView>
#include <QToolButton>

namespace erp::test {
namespace {

// Keeps the page opened last in ledger, which figure() reads, so openLedger has to come first.
class SupplierLedgerPageTest : public SupplierScreenFixture {
protected:
    void TearDown() override
    {
        clearSnack();
        SupplierScreenFixture::TearDown();
    }

    SupplierLedgerPage *openLedger(qint64 supplierId)
    {
        ledger = new SupplierLedgerPage(*session, *db, stack, supplierRow(supplierId));
        stack->push(ledger);
        return ledger;
    }
    QString figure(const char *name) const { return textOf(ledger, QStringLiteral("ledger-") + QLatin1String(name)); }

    SupplierLedgerPage *ledger = nullptr;
};

// Without bills the opening balance alone decides: 250 is owed, so due is ₹250.00 and the pay
// button is enabled; -500 was paid ahead, so due is ₹0.00 and the advance card shows ₹500.00. An
// advance of 0.01 is too small to bring up the card.
TEST_F(SupplierLedgerPageTest, OpeningBalanceAloneGivesDueOrAdvance)
{
    struct Case {
        double opening;
        const char *due;
        bool owing;
        bool advanceCard;
        const char *advance;
    };
    const QList<Case> cases = {
        {-500, "₹0.00", false, true, "₹500.00"},
        {-0.01, "₹0.00", false, false, "₹0.01"},
        {250, "₹250.00", true, false, "₹0.00"},
        {0, "₹0.00", false, false, "₹0.00"},
    };
    for (const Case &c : cases) {
        openLedger(addSupplier(QStringLiteral("Opening %1").arg(c.opening), c.opening));
        EXPECT_EQ(figure("opening"), MoneyText::screen(c.opening));
        EXPECT_EQ(figure("purchases"), QStringLiteral("₹0.00"));
        EXPECT_EQ(figure("paid"), QStringLiteral("₹0.00"));
        EXPECT_EQ(figure("due"), QString::fromUtf8(c.due)) << c.opening;
        EXPECT_EQ(on<QLabel>(ledger, QStringLiteral("ledger-due"))->property("owing").toBool(), c.owing) << c.opening;
        EXPECT_EQ(on<QWidget>(ledger, QStringLiteral("advance-card"))->isVisible(), c.advanceCard) << c.opening;
        if (c.advanceCard) {
            EXPECT_EQ(figure("advance"), QString::fromUtf8(c.advance));
        }
        EXPECT_EQ(on<QPushButton>(ledger, QStringLiteral("pay-supplier"))->isEnabled(), c.owing) << c.opening;
        EXPECT_TRUE(on<QLabel>(ledger, QStringLiteral("no-purchases"))->isVisible());
        stack->back();
    }
}

// Purchases are the 1000 bill less the 200 returned, 800. The refund of 50 makes paid −50, and 800
// − (−50) leaves 850 due. The cancelled bill is left out of the purchases and has no card.
TEST_F(SupplierLedgerPageTest, ReturnsCountNetAndCancelledBillsCancelOut)
{
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"));
    const qint64 returned = addBill(metro, QStringLiteral("2026-04-05"), 1000);
    // These two amounts are in hundredths: 20000 is the ₹200.00 returned and 5000 the ₹50.00
    // refunded.
    addReturn(metro, returned, QStringLiteral("2026-04-20T10:00:00.000"), 20000, 5000);
    // Paid, then cancelled with the money refunded.
    const qint64 cancelled = addBill(metro, QStringLiteral("2026-05-01"), 300, QStringLiteral("CANCELLED"));
    addPayment(metro, QStringLiteral("2026-05-01"), 300, cancelled);
    addPayment(metro, QStringLiteral("2026-05-03"), -300, cancelled, QStringLiteral("Supplier Refund for PUR-00002"));
    addSettlement(metro, QStringLiteral("SUPPLIER_REFUND"), QStringLiteral("2026-05-03"), 300);

    openLedger(metro);
    settle();
    ASSERT_EQ(ledger->purchaseCount(), 1);
    EXPECT_EQ(figure("purchases"), QStringLiteral("₹800.00"));
    // The return's refund is a negative payment; the cancelled bill's pair
    // nets to nothing.
    EXPECT_EQ(figure("paid"), QStringLiteral("₹-50.00"));
    EXPECT_EQ(figure("due"), QStringLiteral("₹850.00"));
    const QVariantMap bill = ledger->purchaseAt(0);
    EXPECT_EQ(bill.value(QStringLiteral("purchase_number")), QStringLiteral("PUR-00001"));
    // The card: its place, the number with the bill's gross total, the date
    // and what is paid and left.
    const QStringList card = on<CardListView>(ledger, QStringLiteral("purchase-list"))->cardTexts(0);
    ASSERT_GE(card.size(), 4) << card.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card.mid(0, 4), (QStringList{QStringLiteral("1"), QStringLiteral("PUR-00001"), QStringLiteral("₹1000.00"),
                                           QStringLiteral("05-04-2026")}));
    EXPECT_EQ(ledger->settlementTitles(), QStringList{QStringLiteral("Supplier Refund received")});

    auto *returns = on<QToolButton>(ledger, QStringLiteral("return-history-toggle"));
    auto *returnRows = on<QWidget>(ledger, QStringLiteral("return-history-rows"));
    EXPECT_FALSE(returnRows->isVisible());
    QTest::mouseClick(returns, Qt::LeftButton);
    EXPECT_TRUE(returnRows->isVisible());
    // A reload keeps the card open.
    ledger->load();
    ASSERT_EVENTUALLY(on<QWidget>(ledger, QStringLiteral("return-history-rows"))->isVisible(),
                      erp::test::kGenerousWaitMs);
    // Looked up again because the reload may have built new rows, which would leave the earlier
    // pointer dangling.
    returnRows = on<QWidget>(ledger, QStringLiteral("return-history-rows"));
    const QString text = on<QLabel>(returnRows, QStringLiteral("return-text"))->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("RET-"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Credit: ₹0.00 • Refund received: ₹50.00"))) << text.toStdString();
    EXPECT_EQ(on<QLabel>(returnRows, QStringLiteral("return-value"))->text(), QStringLiteral("₹200.00"));
}

// The heading counts all 13 records while the list stops at kSettlementsShown, so the oldest is
// counted but not listed.
TEST_F(SupplierLedgerPageTest, SettlementHistoryCountsAllAndListsTwelve)
{
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"), 100);
    // Days are padded to two digits so that the dates stay in year-first form. Day 13 has a type
    // of its own, which shows that the newest record leads the list.
    for (int day = 1; day <= 13; ++day)
        addSettlement(metro,
                      day == 13 ? QStringLiteral("SUPPLIER_ADVANCE_APPLIED") : QStringLiteral("SUPPLIER_ADVANCE"),
                      QStringLiteral("2026-06-%1").arg(day, 2, 10, QLatin1Char('0')), 10.0 * day);
    openLedger(metro);
    settle();
    auto *toggle = on<QToolButton>(ledger, QStringLiteral("settlement-history-toggle"));
    EXPECT_TRUE(toggle->text().endsWith(QStringLiteral("13 settlement record(s)"))) << toggle->text().toStdString();
    QTest::mouseClick(toggle, Qt::LeftButton);
    const QList<QWidget *> rows = ledger->findChildren<QWidget *>(QStringLiteral("settlement-row"));
    ASSERT_EQ(rows.size(), SupplierLedgerPage::kSettlementsShown);
    // Newest first.
    EXPECT_TRUE(test::child<QLabel>(rows.first(), "settlement-text")
                    ->text()
                    .startsWith(QStringLiteral("Supplier Advance applied\n13-06-2026")));
    EXPECT_EQ(test::child<QLabel>(rows.first(), "settlement-amount")->text(), QStringLiteral("₹130.00"));
}

// Covers the two ways on from the ledger: a click on a purchase card opens the bill's details, and
// the pay button puts the payment page for the same supplier on the stack.
TEST_F(SupplierLedgerPageTest, PayingOpensThePaymentPageAndDetailsListTheItems)
{
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"));
    const qint64 bill = addBill(metro, QStringLiteral("2026-06-01"), 240);
    const qint64 product = addProduct(QStringLiteral("Cable"), 10, 100, 0);
    insert(*db, QStringLiteral("purchase_items"),
           map({{"purchase_bill_id", bill},
                {"product_id", product},
                {"product_name", QStringLiteral("Cable")},
                {"quantity", 2.7},
                {"purchase_rate", 120.0},
                {"total", 240.0}}));
    openLedger(metro);

    bool shown = false;
    // Setting shown proves that the dialog opened; without it the checks in this callback could be
    // skipped unnoticed.
    onDialog<SupplierPurchaseDetailsDialog>([&](SupplierPurchaseDetailsDialog *dialog) {
        shown = true;
        EXPECT_EQ(on<QLabel>(dialog, QStringLiteral("item-name"))->text(), QStringLiteral("Cable"));
        EXPECT_EQ(on<QLabel>(dialog, QStringLiteral("item-total"))->text(), QStringLiteral("₹240.00"));
        EXPECT_FALSE(dialog->findChildren<QLabel *>().isEmpty());
        QTest::mouseClick(on<QPushButton>(dialog, QStringLiteral("close-details")), Qt::LeftButton);
    });
    auto *list = on<QListView>(ledger, QStringLiteral("purchase-list"));
    // A list row is not a widget, so the click goes to the viewport at the middle of the row's
    // rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_EVENTUALLY(shown, erp::test::kGenerousWaitMs);
    // A quantity of 2.7 is cut to 2, not rounded to 3, which agrees with the stored total of 240 =
    // 2 × 120.
    EXPECT_EQ(SupplierPurchaseDetailsDialog::quantityLine(map({{"quantity", 2.7}, {"purchase_rate", 120.0}})),
              QStringLiteral("Qty: 2  ×  ₹120.00"));

    QTest::mouseClick(on<QPushButton>(ledger, QStringLiteral("pay-supplier")), Qt::LeftButton);
    auto *payment = qobject_cast<SupplierPaymentPage *>(stack->top());
    // qobject_cast gives null when another kind of page is on top, so the test stops before using
    // the pointer.
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(payment->supplierId(), metro);
}

} // namespace
} // namespace erp::test
