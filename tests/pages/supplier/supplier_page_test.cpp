/*
 * Exercises the supplier list page: its summary and per-supplier figures, search and period
 * buttons, the add and edit form, and the way from a card to the ledger. Rows are loaded in the
 * background, so tests wait after opening the page, after a period change and after a save before
 * they read anything. Form tests queue a callback, open the dialog and then check the message
 * shown and the row stored. The period figures depend on the fixture's day, 15 August 2026, and
 * are looked up by supplier name, not by a fixed place in the list.
 */
#include "supplier_screen_fixture.h"
#include "support/event_wait.h"

#include "pages/supplier/supplier_card.h"
#include "pages/supplier/supplier_form_dialog.h"
#include "pages/supplier/supplier_ledger_page.h"
#include "pages/supplier/supplier_page.h"
#include "widgets/card_list.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolTip>

namespace erp::test {
namespace {

// The helpers work on master, so openMaster has to run before the others. Suppliers that a test
// writes straight to the database must be there before that call, or the loaded list will lack
// them.
class SupplierPageTest : public SupplierScreenFixture {
protected:
    void TearDown() override
    {
        clearSnack();
        SupplierScreenFixture::TearDown();
    }

    SupplierPage *openMaster()
    {
        master = new SupplierPage(*session, *db, stack);
        stack->push(master);
        waitLoaded();
        return master;
    }
    // The list and its figures are read off the window's thread.
    void waitLoaded() const
    {
        // Polls until the load is done or the time runs out. A timeout is a non-fatal failure, so
        // the test goes on and may report further mismatches.
        EXPECT_TRUE(erp::test::eventually([this] { return !master->isLoading(); })) << "the suppliers never loaded";
    }
    // Searches only the visible rows, so a search text in force hides suppliers from it. The
    // number found is good until the next reload or filter change; a miss is reported as a failure
    // and gives -1.
    int rowOf(const QString &name) const
    {
        for (int row = 0; row < master->visibleCount(); ++row) {
            if (master->supplierAt(row).value(QStringLiteral("name")).toString() == name)
                return row;
        }
        ADD_FAILURE() << "no supplier " << name.toStdString();
        return -1;
    }
    QString summary(const char *name) const { return textOf(master, QStringLiteral("summary-") + QLatin1String(name)); }

    // Opens the add form, types the fields given and presses save; answers
    // the dialog's message when it stays open (and cancels it then).
    QString submitForm(const QVariantMap &typed, int row = -1)
    {
        QString message;
        bool stayedOpen = false;
        onDialog<SupplierFormDialog>([&](SupplierFormDialog *dialog) {
            // A QVariantMap runs in key order, so the fields are typed alphabetically by object
            // name, not in the order the caller wrote them.
            for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
                // The address is a multi-line QPlainTextEdit, which the QLineEdit lookup below
                // would not match.
                if (it.key() == QLatin1String("supplier-address")) {
                    auto *address = on<QPlainTextEdit>(dialog, it.key());
                    address->setPlainText(it.value().toString());
                    continue;
                }
                typeInto(on<QLineEdit>(dialog, it.key()), it.value().toString());
            }
            QTest::mouseClick(on<QPushButton>(dialog, QStringLiteral("save-supplier")), Qt::LeftButton);
            // A form still visible after the save press has refused the input. Its message is read
            // before reject(), because it is shown on the dialog itself, and the reject then
            // closes the form so that the test can go on.
            if (dialog->isVisible()) {
                stayedOpen = true;
                message = snackOn(dialog);
                dialog->reject();
            }
        });
        // A row of 0 or more edits that supplier; the default of -1 adds a new one.
        if (row < 0)
            QTest::mouseClick(on<QPushButton>(master, QStringLiteral("add-supplier")), Qt::LeftButton);
        else
            master->showForm(row);
        // A save reloads the list.
        waitLoaded();
        return stayedOpen ? message : QString();
    }

    SupplierPage *master = nullptr;
};

TEST_F(SupplierPageTest, NoSuppliersShowsTheEmptyTextAndZeroCards)
{
    openMaster();
    EXPECT_FALSE(master->isLoading());
    EXPECT_TRUE(on<QLabel>(master, QStringLiteral("load-state-empty"))->isVisible());
    EXPECT_EQ(on<QLabel>(master, QStringLiteral("load-state-empty"))->text(),
              QStringLiteral("No suppliers added yet."));
    for (const char *card : {"payable", "paid", "balance"})
        EXPECT_EQ(summary(card), QStringLiteral("₹0.00")) << card;
}

// Metro shows the date and status rules. Before 2026 it has 400 billed and 150 paid, so 250 is
// carried in; the year adds 100 and 50, a blank status counting as active, which makes 400
// payable. The 2027 bill is out of range, the cancelled one is dropped despite its spaces and
// lower case, and the 3000 bill dated 31-03-2026, not in year-first form, adds to no figure.
TEST_F(SupplierPageTest, YearFiguresFollowDatesStatusesPaymentsAndRefunds)
{
    // now: 15 August 2026; "Year" is the calendar year 2026.
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"));
    addBill(metro, QStringLiteral("2026-12-31"), 100);
    addBill(metro, QStringLiteral("2027-01-01"), 7000);
    addBill(metro, QStringLiteral("2025-06-30"), 400);
    addBill(metro, QStringLiteral("2026-05-01"), 900, QStringLiteral(" cancelled "));
    addBill(metro, QStringLiteral("2026-05-02"), 50, QString());
    addBill(metro, QStringLiteral("31-03-2026"), 3000);
    addPayment(metro, QStringLiteral("2025-12-31T18:00:00"), 150);
    // Paid ahead before the period: nothing carried into it.
    const qint64 ahead = addSupplier(QStringLiteral("Ahead Supplies"));
    // The 1000 paid in 2025 with no bill before it would carry in −1000. It is held at 0, so the
    // 500 bill of this year is due in full here.
    addPayment(ahead, QStringLiteral("2025-03-01"), 1000);
    addBill(ahead, QStringLiteral("2026-02-01"), 500);
    // A return refund within the period lowers what was paid.
    const qint64 zen = addSupplier(QStringLiteral("Zen Electricals"));
    const qint64 zenBill = addBill(zen, QStringLiteral("2026-03-01"), 1000);
    addPayment(zen, QStringLiteral("2026-03-05"), 600, zenBill);
    // The 600 paid less the 100 refunded gives 500 paid. The bill still counts as 1000 in the
    // period's purchases, so 500 is left.
    addReturn(zen, zenBill, QStringLiteral("2026-04-10T10:00:00.000"), 10000, 10000);

    openMaster();
    struct Expected {
        const char *name;
        SupplierMetrics metrics;
    };
    // The values stand for previous due, period purchases, period paid, total payable and balance
    // due. Payable is the first two added up and balance is payable less paid: for Metro 250 + 150
    // = 400, and 400 − 0 = 400.
    const QList<Expected> expected = {
        {"Metro Traders", {250, 150, 0, 400, 400}},
        {"Ahead Supplies", {0, 500, 0, 500, 500}},
        {"Zen Electricals", {0, 1000, 500, 1000, 500}},
    };
    for (const Expected &e : expected) {
        const SupplierMetrics m = master->metricsAt(rowOf(QString::fromUtf8(e.name)));
        EXPECT_DOUBLE_EQ(m.previousDue, e.metrics.previousDue) << e.name;
        EXPECT_DOUBLE_EQ(m.periodPurchases, e.metrics.periodPurchases) << e.name;
        EXPECT_DOUBLE_EQ(m.periodPaid, e.metrics.periodPaid) << e.name;
        EXPECT_DOUBLE_EQ(m.totalPayable, e.metrics.totalPayable) << e.name;
        EXPECT_DOUBLE_EQ(m.balanceDue, e.metrics.balanceDue) << e.name;
    }
    // The summary adds up the rows: 400 + 500 + 1000 = 1900 payable, 0 + 0 + 500 paid and 1400
    // left.
    EXPECT_EQ(summary("payable"), QStringLiteral("₹1900.00"));
    EXPECT_EQ(summary("paid"), QStringLiteral("₹500.00"));
    EXPECT_EQ(summary("balance"), QStringLiteral("₹1400.00"));
    EXPECT_EQ(master->supplierAt(rowOf(QStringLiteral("Zen Electricals"))).value(SupplierCard::kDue).toDouble(), 500.0);
    // The card's previous-period line: shown only for money owed before the
    // period, never for money paid ahead of it.
    const struct {
        const char *name;
        const char *line;
    } previousLines[] = {
        {"Metro Traders", "Previous period due: ₹250.00"}, {"Ahead Supplies", ""}, {"Zen Electricals", ""}};
    for (const auto &c : previousLines) {
        EXPECT_EQ(SupplierCard::previousDueLine(master->supplierAt(rowOf(QString::fromUtf8(c.name)))),
                  QString::fromUtf8(c.line))
            << c.name;
    }

    // August: everything dated before it is the previous period's.
    QTest::mouseClick(on<QPushButton>(master, QStringLiteral("periodMonth")), Qt::LeftButton);
    waitLoaded();
    EXPECT_EQ(master->period(), QStringLiteral("Month"));
    // Metro has no bill in August, so what it owes is carried in: 400 + 50 − 150 = 300. The bill
    // of 31 December lies after the month and is not counted.
    const SupplierMetrics metro8 = master->metricsAt(rowOf(QStringLiteral("Metro Traders")));
    EXPECT_DOUBLE_EQ(metro8.previousDue, 300);
    EXPECT_DOUBLE_EQ(metro8.periodPurchases, 0);
    EXPECT_EQ(SupplierCard::previousDueLine(master->supplierAt(rowOf(QStringLiteral("Metro Traders")))),
              QStringLiteral("Previous period due: ₹300.00"));
    // This is 300 for Metro, 0 for Ahead, whose 1000 paid still exceeds its 500 bill, and 500 for
    // Zen.
    EXPECT_EQ(summary("payable"), QStringLiteral("₹800.00"));

    // The search narrows the list and the summary; clearing it restores both.
    typeInto(on<QLineEdit>(master, QStringLiteral("supplier-search")), QStringLiteral("nobody"));
    // Read without a wait, unlike after a period change: the search has to take effect at once.
    EXPECT_EQ(master->visibleCount(), 0);
    EXPECT_TRUE(on<QLabel>(master, QStringLiteral("load-state-empty"))->isVisible());
    EXPECT_EQ(summary("balance"), QStringLiteral("₹0.00"));
    typeInto(on<QLineEdit>(master, QStringLiteral("supplier-search")), QStringLiteral("ZEN"));
    EXPECT_EQ(master->visibleCount(), 1);
    typeInto(on<QLineEdit>(master, QStringLiteral("supplier-search")), QString());
    EXPECT_EQ(master->visibleCount(), 3);
    EXPECT_EQ(summary("payable"), QStringLiteral("₹800.00"));
}

// The supplier form warns as the customer form does and still saves.
TEST_F(SupplierPageTest, AWrongGstinCheckCharacterWarnsUnderTheFieldAndStillSaves)
{
    openMaster();
    QStringList shown;
    onDialog<SupplierFormDialog>([&](SupplierFormDialog *dialog) {
        typeInto(on<QLineEdit>(dialog, QStringLiteral("supplier-name")), QStringLiteral("Kovai Traders"));
        auto *warning = on<QLabel>(dialog, QStringLiteral("supplier-gstin-warning"));
        // The two differ only in the last character. The first must give no warning; the second
        // replaces it in the same field and must raise one, which does not keep the form from
        // saving.
        for (const char *typed : {"27AAPFU0939F1ZV", "27AAPFU0939F1ZW"}) {
            typeInto(on<QLineEdit>(dialog, QStringLiteral("supplier-gstin")), QString::fromLatin1(typed));
            shown << (warning->isVisibleTo(dialog) ? warning->text() : QString());
        }
        QTest::mouseClick(on<QPushButton>(dialog, QStringLiteral("save-supplier")), Qt::LeftButton);
    });
    QTest::mouseClick(on<QPushButton>(master, QStringLiteral("add-supplier")), Qt::LeftButton);
    waitLoaded();
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("The check character of this GSTIN should be V, not W.")}));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT gstin FROM suppliers WHERE name = 'Kovai Traders'")).toString(),
              QStringLiteral("27AAPFU0939F1ZW"));
}

// Each key adds a supplier under a name of its own, so a count of exactly one shows that the key
// saved the form, and saved it once.
TEST_F(SupplierPageTest, TheFormSavesOnEnterInAFieldAndOnCtrlS)
{
    openMaster();
    struct Key {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Key &key :
         {Key{"Enter", Qt::Key_Return, Qt::NoModifier}, Key{"Ctrl+S", Qt::Key_S, Qt::ControlModifier}}) {
        SCOPED_TRACE(key.name);
        const QString name = QStringLiteral("Kovai Traders ") + QLatin1String(key.name);
        bool stayedOpen = false;
        onDialog<SupplierFormDialog>([&](SupplierFormDialog *dialog) {
            typeInto(on<QLineEdit>(dialog, QStringLiteral("supplier-name")), name);
            // Sent to the widget that has the focus, because that is where a user's key press
            // arrives before the form can act on it.
            QTest::keyClick(dialog->focusWidget(), key.key, key.modifiers);
            if (dialog->isVisible()) {
                stayedOpen = true;
                dialog->reject();
            }
        });
        QTest::mouseClick(on<QPushButton>(master, QStringLiteral("add-supplier")), Qt::LeftButton);
        waitLoaded();
        EXPECT_FALSE(stayedOpen) << key.name << " left the form open";
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM suppliers WHERE name = ?"), {name}).toInt(), 1);
    }
}

// Tries both sides of the limits: 0 and 3650 are stored, -1 and 3651 refused. Blank is stored as
// null, which differs from 0: null gives no due line on the card, while 0 gives "Payment due: 0
// days". Spaces around a number are dropped.
TEST_F(SupplierPageTest, DueDaysAreCheckedBeforeAnythingIsWritten)
{
    openMaster();
    struct Case {
        const char *typed;
        bool saved;
        QVariant stored;
    };
    const QList<Case> cases = {
        {"3650", true, qint64(3650)}, {" 30 ", true, qint64(30)}, {"", true, QVariant()}, {"0", true, qint64(0)},
        {"3651", false, {}},          {"-1", false, {}},          {"20.5", false, {}},    {"abc", false, {}},
    };
    int added = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("Supplier %1").arg(++added);
        const QString message = submitForm({{QStringLiteral("supplier-name"), name},
                                            {QStringLiteral("supplier-due-days"), QString::fromUtf8(c.typed)}});
        const QVariant id = db->scalar(QStringLiteral("SELECT id FROM suppliers WHERE name = ?"), {name});
        if (!c.saved) {
            EXPECT_EQ(message, QStringLiteral("Enter whole due days from 0 to 3650, or leave blank.")) << c.typed;
            // A refused form must leave no row at all, not even one without due days.
            EXPECT_FALSE(id.isValid() && !id.isNull()) << c.typed;
            continue;
        }
        ASSERT_TRUE(id.isValid() && !id.isNull()) << c.typed;
        EXPECT_EQ(snack(), QStringLiteral("Supplier saved successfully.")) << c.typed;
        const QVariant stored = supplierRow(id.toLongLong()).value(QStringLiteral("credit_days"));
        EXPECT_EQ(stored.isNull(), c.stored.isNull()) << c.typed;
        if (!c.stored.isNull()) {
            EXPECT_EQ(stored.toLongLong(), c.stored.toLongLong()) << c.typed;
        }
        const QString line = SupplierCard::dueLine(master->supplierAt(rowOf(name)));
        EXPECT_EQ(line,
                  c.stored.isNull() ? QString() : QStringLiteral("Payment due: %1 days").arg(c.stored.toLongLong()))
            << c.typed;
    }
}

// The refused forms must leave the table empty. The add and the edit that follow work on one row,
// so its id stays valid throughout, and the mobile number is stored without its outer spaces.
TEST_F(SupplierPageTest, OpeningBalanceAndEditing)
{
    openMaster();
    EXPECT_EQ(submitForm({{QStringLiteral("supplier-name"), QStringLiteral("Letters")},
                          {QStringLiteral("supplier-opening"), QStringLiteral("abc")}}),
              QStringLiteral("Enter a valid opening balance."));
    EXPECT_EQ(submitForm({{QStringLiteral("supplier-name"), QStringLiteral("   ")}}),
              QStringLiteral("Supplier name is required."));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM suppliers")).toInt(), 0);

    submitForm({{QStringLiteral("supplier-name"), QStringLiteral("Advance Co")},
                {QStringLiteral("supplier-opening"), QStringLiteral("-500")},
                {QStringLiteral("supplier-mobile"), QStringLiteral(" 98400 ")}});
    const qint64 id = db->scalar(QStringLiteral("SELECT id FROM suppliers WHERE name = 'Advance Co'")).toLongLong();
    EXPECT_EQ(supplierRow(id).value(QStringLiteral("opening_balance")).toDouble(), -500.0);
    EXPECT_EQ(supplierRow(id).value(QStringLiteral("mobile")).toString(), QStringLiteral("98400"));
    EXPECT_EQ(supplierRow(id).value(QStringLiteral("gstin")).toString(), QString());

    // Row 0 is the only supplier. Only the name and the due days are typed, so the opening balance
    // of -500 has to come through the edit unchanged.
    submitForm({{QStringLiteral("supplier-name"), QStringLiteral("Advance Company")},
                {QStringLiteral("supplier-due-days"), QStringLiteral("45")}},
               0);
    EXPECT_EQ(snack(), QStringLiteral("Supplier updated successfully."));
    EXPECT_EQ(supplierRow(id).value(QStringLiteral("name")).toString(), QStringLiteral("Advance Company"));
    EXPECT_EQ(supplierRow(id).value(QStringLiteral("credit_days")).toLongLong(), 45);
    EXPECT_EQ(supplierRow(id).value(QStringLiteral("opening_balance")).toDouble(), -500.0);
    EXPECT_EQ(master->supplierAt(0).value(QStringLiteral("name")).toString(), QStringLiteral("Advance Company"));
}

// A card has two click targets: the icon opens the edit form, the rest of the card opens the
// ledger. With no bills, the ledger's due is the opening balance of 250.
TEST_F(SupplierPageTest, ClickingACardOpensItsLedgerAndTheIconEditsIt)
{
    addSupplier(QStringLiteral("Metro Traders"), 250, qint64(30), QStringLiteral("9876543210"),
                QStringLiteral("33ABCDE1234F1Z5"));
    openMaster();
    auto *list = on<QListView>(master, QStringLiteral("supplier-list"));
    const QModelIndex first = list->model()->index(0, 0);
    const QRect cell = list->visualRect(first);
    auto *cards = on<CardList>(master, QStringLiteral("load-state"));
    // The card shows the supplier's contact line under its due days.
    const QStringList texts = cards->cardTexts(0);
    const qsizetype due = texts.indexOf(QStringLiteral("Payment due: 30 days"));
    // indexOf gives -1 for a missing text, and due + 1 would then point at the first text of the
    // card, so the test stops here.
    ASSERT_GE(due, 0) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts.value(due + 1), QStringLiteral("9876543210  •  33ABCDE1234F1Z5"));

    // Hovering the icon names it.
    const QRect edit = cards->actionRect(0, SupplierCard::Edit);
    ASSERT_TRUE(cell.contains(edit));
    const QPoint icon = edit.center();
    // The tooltip event is sent by hand, because resting the mouse would make the test depend on
    // Qt's hover delay. It needs the position both in the viewport and on the screen.
    QHelpEvent hover(QEvent::ToolTip, icon, list->viewport()->mapToGlobal(icon));
    QApplication::sendEvent(list->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Edit supplier"));
    QToolTip::hideText();

    bool formOpened = false;
    onDialog<SupplierFormDialog>([&](SupplierFormDialog *dialog) {
        formOpened = true;
        EXPECT_EQ(on<QLineEdit>(dialog, QStringLiteral("supplier-due-days"))->text(), QStringLiteral("30"));
        EXPECT_EQ(on<QLineEdit>(dialog, QStringLiteral("supplier-opening"))->text(), QStringLiteral("250"));
        dialog->reject();
    });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, icon);
    QTRY_VERIFY_WITH_TIMEOUT(formOpened, erp::test::kGenerousWaitMs);

    // Clicks a quarter of the card's width left of its centre, to stay on the card's body and away
    // from the icon.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center() - QPoint(cell.width() / 4, 0));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SupplierLedgerPage *>(stack->top()) != nullptr, erp::test::kGenerousWaitMs);
    auto *ledger = static_cast<SupplierLedgerPage *>(stack->top());
    EXPECT_DOUBLE_EQ(ledger->dueAmount(), 250.0);
}

} // namespace
} // namespace erp::test
