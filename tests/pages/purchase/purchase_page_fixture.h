/*
 * Shared set-up and user-like helpers for tests of the purchase bill page. SetUp stores two
 * suppliers, openEditor pushes a page on the stack and keeps it in `editor`, and the lookup
 * helpers search below that pointer, so a test has to open an editor before it uses them. Input
 * goes in as simulated keys and clicks, while saved data is read back through the stores or by
 * SQL. What the page hands back on closing ends up in `results` and `lastResult`.
 */
#pragma once

#include "../billing/billing_fixture.h"

#include "database/purchases/purchase_bill_save.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/purchase_order_store.h"
#include "database/purchases/supplier_store.h"
#include "database/staff/staff_site_fund_store.h"
#include "database/staff/staff_store.h"
#include "pages/purchase/purchase_bill_page.h"
#include "pages/purchase/purchase_serial_dialog.h"
#include "support/find_child.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {

// The billing fixture's window and stack with a supplier, products, staff
// Site Funds and the purchase editor opened over the home page.
class PurchasePageFixture : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        // Both names begin with "Me", so typed text tells the two suppliers apart only from the
        // third letter on: "Met" or "Meg". Only this first one's id is kept.
        supplier = SupplierStore(*db).insertSupplier(
            map({{"name", QStringLiteral("Metro Traders")}, {"gstin", QStringLiteral("33ABCDE1234F1Z5")}}));
        SupplierStore(*db).insertSupplier(map({{"name", QStringLiteral("Mega Electricals")}}));
    }

    // Each call points `editor` at the new page, and the helpers follow it. An earlier page is not
    // taken off the stack here; a test that wants it gone pops it first.
    PurchaseBillPage *openEditor(PurchaseBillPageInputs inputs = {})
    {
        editor = new PurchaseBillPage(*session, *db, stack, std::move(inputs));
        stack->push(editor, [this](const std::optional<QVariant> &result) {
            ++results;
            lastResult = result;
        });
        return editor;
    }

    // Searches the whole widget tree under the editor. A miss is recorded as a failure but does
    // not stop the test, since gtest's ASSERT macros cannot be used in a function that returns a
    // value; the caller then gets null.
    template <typename T> T *field(const QString &name) const
    {
        T *found = editor->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << "no control named " << name.toStdString();
        return found;
    }
    // The control `name` of the row at `position` (from 1).
    template <typename T> T *cell(int position, const QString &name) const
    {
        // Rows are named from 1. The null check below keeps a missing row from being dereferenced,
        // so that case reports two failures and returns null.
        auto *row = editor->findChild<QWidget *>(QStringLiteral("purchase-row-%1").arg(position));
        EXPECT_NE(row, nullptr) << "no row " << position;
        T *found = row ? row->findChild<T *>(name) : nullptr;
        EXPECT_NE(found, nullptr) << "no " << name.toStdString() << " in row " << position;
        return found;
    }
    QString text(const QString &name) const { return field<QLabel>(name)->text(); }

    void chooseSupplier(const QString &typed)
    {
        auto *search = field<QLineEdit>(QStringLiteral("supplier-search"));
        typeInto(search, typed);
        QTest::keyClick(search, Qt::Key_Return);
    }
    // Types a product row the way a user fills it.
    void fillRow(int position, const QString &name, const QString &quantity, const QString &price,
                 const QString &gst = QStringLiteral("0"))
    {
        typeInto(cell<QLineEdit>(position, QStringLiteral("product-name")), name);
        typeInto(cell<QLineEdit>(position, QStringLiteral("quantity")), quantity);
        typeInto(cell<QLineEdit>(position, QStringLiteral("purchase-price")), price);
        typeInto(cell<QLineEdit>(position, QStringLiteral("gst")), gst);
    }
    void typeSerials(int position, const QStringList &boxes)
    {
        // The handler is set up before the click at the end, because the dialog it works on only
        // appears with that click. Box names count from 1, so the first string goes to
        // serial-box-1.
        onDialog<PurchaseSerialDialog>([boxes](PurchaseSerialDialog *dialog) {
            for (int i = 0; i < boxes.size(); ++i) {
                auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("serial-box-%1").arg(i + 1));
                ASSERT_NE(box, nullptr);
                box->setFocus();
                // With everything selected, the first key replaces the old text. An empty string
                // sends no key at all and so leaves the box as it was.
                box->selectAll();
                QTest::keyClicks(box, boxes.at(i));
            }
            QTest::mouseClick(test::child<QPushButton>(dialog, "save-tracking"), Qt::LeftButton);
        });
        QTest::mouseClick(cell<QToolButton>(position, QStringLiteral("serial-tracking")), Qt::LeftButton);
    }
    void clickSave() { QTest::mouseClick(field<QPushButton>(QStringLiteral("save-purchase")), Qt::LeftButton); }
    void choose(const QString &comboName, const QString &item)
    {
        auto *combo = field<QComboBox>(comboName);
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        combo->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand to reach code that listens for it.
        Q_EMIT combo->activated(index);
    }

    // `branch` is set on the staff member, not passed to the fund call. The member is saved first
    // because the fund is issued to the returned id.
    qint64 openFund(double amount, const QString &branch = QStringLiteral("Head Office"))
    {
        const qint64 member = StaffStore(*db).saveStaffMember(map({{"staff_name", QStringLiteral("Arun")},
                                                                   {"role", QStringLiteral("Technician")},
                                                                   {"branch", branch},
                                                                   {"join_date", QStringLiteral("2026-01-01")}}));
        return StaffSiteFundStore(*db).issueStaffSiteFund(member, QStringLiteral("2026-01-01"), QStringLiteral("Mall"),
                                                          QStringLiteral("Wiring"), amount, QStringLiteral("Cash"),
                                                          QStringLiteral("SF-1"), {});
    }
    // Returns the bill in the form the store lists it, which a test can hand back to openEditor.
    // An unknown id records a failure and gives an empty map.
    QVariantMap billRow(qint64 id)
    {
        for (const QVariantMap &row : PurchaseBillStore(*db).getPurchaseBills())
            if (row.value(QStringLiteral("id")).toLongLong() == id)
                return row;
        ADD_FAILURE() << "no bill " << id;
        return {};
    }
    QVariant one(const QString &sql, const QVariantList &args = {}) { return db->scalar(sql, args); }
    // Signs in a purchase user limited to `branch`, a branch of the company.
    void signInBranchUser(const QString &branch)
    {
        // The branch is inserted before the session reloads its configuration, so that the reload
        // can find it, and the user exists before the login.
        insert(*db, QStringLiteral("company_branches"), map({{"branch_name", branch}}));
        session->reloadCompanyConfiguration(helper());
        createUser(QStringLiteral("branchuser"), QStringLiteral("Sales"), QStringLiteral("pass1"), branch,
                   {QStringLiteral("purchase")});
        ASSERT_TRUE(session->login(helper(), QStringLiteral("branchuser"), QStringLiteral("pass1")));
    }

    qint64 supplier = 0;
    // Null until openEditor runs, and not reset when the page is popped.
    PurchaseBillPage *editor = nullptr;
};

} // namespace erp::test
