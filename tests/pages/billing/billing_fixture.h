/*
 * Puts a real billing page on a page stack in a shown window, and lets a test act on it and read
 * the outcome. SetUp signs in and lays a plain home page at the bottom; a test adds its rows,
 * calls open(), then reads the page, the snack bar or the database. A factory set in open()
 * catches the preview that a save brings up, and a callback records what the page hands back when
 * it leaves the stack.
 */
#pragma once

#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "support/sales_fixture.h"
#include "support/scripted_file_dialogs.h"
#include "support/session_fixture.h"

#include "pages/billing/bill_preview_page.h"
#include "pages/billing/billing_page.h"
#include "platform/file_dialogs.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include "support/recording_print_dialog_service.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace erp::test {

// A signed-in administrator on the program's database, a page stack in a
// shown window, and helpers that act on dialogs as the user does.
class BillingFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        signInAdmin();
        window = std::make_unique<QWidget>();
        window->resize(1366, 768);
        stack = new PageStack(window.get());
        stack->resize(1366, 768);
        auto *home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        stack->push(home);
        window->show();
        window->activateWindow();
        // A window that is not active in time does not fail the setup; a test that depends on it
        // waits for itself.
        static_cast<void>(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        // The pages were built on the session and the database, so they go before the base class
        // tears down.
        window.reset();
        SessionFixture::TearDown();
    }

    // Sale prices include GST: 118 at 18 percent bills as 100 plus 18 tax. The default HSN keeps a
    // GST bill from being refused for a blank one.
    qint64 addProduct(const QString &name, qint64 stock, double salePrice, double gst,
                      const QString &hsn = QStringLiteral("8525"))
    {
        return insert(*db, QStringLiteral("products"),
                      map({{"name", name},
                           {"stock", stock},
                           {"purchase_price", salePrice / 2},
                           {"sale_price", salePrice},
                           {"gst_percentage", gst},
                           {"hsn_code", hsn}}));
    }
    // Adds the serial alone; the stock count stays what addProduct() was given.
    qint64 addSerial(qint64 productId, const QString &serial)
    {
        return insert(*db, QStringLiteral("product_serials"),
                      map({{"product_id", productId},
                           {"serial_number", serial},
                           {"barcode", QString(QStringLiteral(""))},
                           {"status", QStringLiteral("AVAILABLE")}}));
    }
    qint64 addCustomer(const QString &name, const QString &mobile)
    {
        return insert(*db, QStringLiteral("customers"), map({{"name", name}, {"mobile", mobile}}));
    }
    Product product(qint64 id)
    {
        return Product::fromMap(db->rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id}).value(0));
    }

    // Opens the page over the home page, as the invoice workspace does.
    BillingPage *open(BillingPageInputs inputs = {})
    {
        page = new BillingPage(*session, *db, stack, std::move(inputs));
        // Set before any save, so that `preview` points at the page the last save built.
        page->setPreviewFactory(
            [this](const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch) {
                preview = new BillPreviewPage(*session, *db, bill, items, branch, printer, files);
                return preview;
            });
        stack->push(page, [this](const std::optional<QVariant> &result) {
            ++results;
            lastResult = result;
        });
        return page;
    }

    // Runs `act` on the next modal dialog of type T once it is shown.
    template <typename T> void onDialog(std::function<void(T *)> act)
    {
        // Register this before the step that opens the dialog: a modal dialog runs its own event
        // loop, and the test is not back in control until it closes.
        onNextModalDialog<T>(window.get(), std::move(act));
    }

    QString snack() const
    {
        SnackBar *bar = SnackBar::current(stack);
        return bar ? bar->text() : QString();
    }
    bool snackIsError() const
    {
        SnackBar *bar = SnackBar::current(stack);
        return bar && bar->isError();
    }
    void clearSnack()
    {
        if (SnackBar *bar = SnackBar::current(stack))
            delete bar;
    }

    void typeInto(QWidget *field, const QString &text)
    {
        // Select-all and Backspace come first because some fields start filled: 2 typed behind a
        // quantity of 1 would read 12. An empty `text` leaves the field blank.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<QWidget> window;
    PageStack *stack = nullptr;
    BillingPage *page = nullptr;
    // Dangles once the stack has deleted the preview; a test that saves repeatedly sets it to null
    // after each round.
    BillPreviewPage *preview = nullptr;
    RecordingPrintDialogService printer;
    ScriptedFileDialogs files;
    int results = 0;
    std::optional<QVariant> lastResult;
};

} // namespace erp::test
