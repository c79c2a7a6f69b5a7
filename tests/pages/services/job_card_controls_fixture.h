/*
 * Gives tests of a single job card control real tables to work on and a window to live in. Helpers
 * write stock, booked parts and invoice locks to the database; the control under test goes into
 * the window's layout, and results are read back from the tables, the snack bar and the refresh
 * counter. Session and window are built after the base setup and dropped before the base teardown,
 * so helpers that use them work only in between.
 */
#pragma once

#include "support/job_card_fixture.h"
#include "support/modal_dialog_driver.h"
#include "support/session_fixture.h"
#include "support/test_session.h"

#include "database/service/service_job_card_part_store.h"
#include "widgets/confirm_dialog.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace erp::test {

// A job card on the live database, a session, and a plain window that
// stands in for the details sheet: it hosts one control at a time and
// counts the refreshes the control asks for.
class JobCardControlsTest : public JobCardTest {
protected:
    void SetUp() override
    {
        JobCardTest::SetUp();
        secureStore = std::make_shared<MemorySecureStore>();
        session = makeSession(secureStore);
        window = std::make_unique<QWidget>();
        window->resize(1366, 768);
        // The window owns this layout as its parent, so the raw pointer is good only until the
        // window is reset.
        layout = new QVBoxLayout(window.get());
        window->show();
        window->activateWindow();
        // Keyboard input needs an active window. The answer is dropped, so a timeout here does not
        // fail the setup.
        static_cast<void>(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        // The window goes first and takes its child controls with it, while the session and
        // database are still there.
        window.reset();
        session.reset();
        JobCardTest::TearDown();
    }

    // What the sheet's refresh does: counts, and fails when told to.
    std::function<void()> refresher()
    {
        // The count rises before the throw, so a failed refresh is counted too. The callback holds
        // `this` and must not outlive the fixture.
        return [this] {
            ++refreshes;
            if (!refreshFailure.isEmpty())
                throw StateError(refreshFailure);
        };
    }

    qint64 addStockProduct(const QString &name, qint64 stock, double salePrice, double gst = 18.0,
                           const QString &hsn = QStringLiteral("8471"))
    {
        // The purchase price is half the sale price: a sale price of 500 stores 250.
        return insert(*db, QStringLiteral("products"),
                      map({{"name", name},
                           {"stock", stock},
                           {"purchase_price", salePrice / 2},
                           {"sale_price", salePrice},
                           {"gst_percentage", gst},
                           {"hsn_code", hsn}}));
    }
    // A part booked through the store, as an earlier sheet left it.
    qint64 bookPart(qint64 cardId, qint64 productId, const QString &name, qint64 quantity, double rate,
                    const QVariantList &serials = {})
    {
        // Three at a rate of 100 give an amount of 300 and a cost price of 50 each. The card
        // number is JC-1 whatever cardId is passed.
        return ServiceJobCardPartStore(*db).saveServiceJobCardPartWithStock(
            map({{"job_card_id", cardId},
                 {"job_card_number", QStringLiteral("JC-1")},
                 {"product_id", productId},
                 {"product_name", name},
                 {"quantity", quantity},
                 {"rate", rate},
                 {"amount", rate * static_cast<double>(quantity)},
                 {"cost_price", rate / 2},
                 {"serial_entries", serials},
                 {"created_at", QStringLiteral("2026-05-02T10:00:00.000")}}));
    }
    Row partRow(qint64 partId) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM service_job_card_parts WHERE id = ?"), {partId}).value(0);
    }
    qint64 stockOf(qint64 productId) const
    {
        // A null stock converts to 0, so it reads the same as an empty shelf.
        return db->scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {productId}).toLongLong();
    }
    QString serialStatus(qint64 serialId) const
    {
        return db->scalar(QStringLiteral("SELECT status FROM product_serials WHERE id = ?"), {serialId}).toString();
    }
    void lockCard(qint64 cardId)
    {
        // Sets just the two invoice columns; the card's own status stays as it was and no invoice
        // is created.
        db->transaction([&](Transaction &txn) {
            txn.update(QStringLiteral("service_job_cards"),
                       {{QStringLiteral("invoice_status"), QStringLiteral("Invoiced")},
                        {QStringLiteral("invoice_number"), QStringLiteral("SB-1")}},
                       QStringLiteral("id = ?"), {cardId});
        });
    }

    // Runs `act` on the next modal dialog of type T once it is shown.
    template <typename T> void onDialog(std::function<void(T *)> act)
    {
        // Call this before the step that opens the dialog, because a modal dialog blocks the test
        // until something closes it.
        onNextModalDialog<T>(window.get(), std::move(act), 5);
    }

    QString snack() const
    {
        SnackBar *bar = SnackBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    bool snackIsError() const
    {
        SnackBar *bar = SnackBar::current(window.get());
        return bar && bar->isError();
    }
    void clearSnack()
    {
        // Deletes at once instead of later, so no event loop turn is needed before the next
        // message is checked.
        if (SnackBar *bar = SnackBar::current(window.get()))
            delete bar;
    }

    // Replaces the field's text as a user does: select all, then type.
    static void retype(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // An empty text sends no keys and would leave the selected text standing, so Backspace
        // removes it.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    std::shared_ptr<MemorySecureStore> secureStore;
    std::unique_ptr<SessionContext> session;
    std::unique_ptr<QWidget> window;
    QVBoxLayout *layout = nullptr;
    int refreshes = 0;
    // Empty lets the refresh succeed; other text becomes the message of the StateError.
    QString refreshFailure;
};

} // namespace erp::test
