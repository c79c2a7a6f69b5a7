/*
 * Prepares what a service invoice test needs and answers the dialogs that come up on the way. A
 * test makes a card, adds parts and labour, completes it, reads its row and opens the page with
 * that row; the page works on the row it is given, so the row is read last. Answers to dialogs are
 * set up before the step that raises them. What the page hands back, the previews it builds and
 * the ledger changes it causes are kept in fixture members for the test to check.
 */
#pragma once

#include "../billing/billing_fixture.h"
#include "support/event_wait.h"

#include "database/customers/customer_store.h"
#include "database/sales/customer_document_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "models/customers/customer.h"
#include "pages/services/service_invoice_page.h"
#include "pages/services/service_invoice_saved_dialog.h"
#include "services/session/customer_ledger_sync.h"

#include <QMessageBox>
#include <QPushButton>

namespace erp::test {

// A print dialog whose printer fails.
class FailingPrintDialogService : public PrintDialogService {
public:
    using PrintDialogService::printDocument;
    // An override hides the other overloads of the same name, so the using line above keeps the
    // base class's versions callable on this type.
    bool printDocument(const QString &, const QByteArray &, const Renderer &, const QPageLayout &) override
    {
        // Fails by exception rather than by returning false, which would follow a different path
        // in the caller. The text lets a test recognise this failure in what is shown.
        throw GeneralError(QStringLiteral("Printer is offline."));
    }
};

// The billing window with a customer, job cards built the way the job card
// form and its inline entries leave them, and the service invoice page
// opened over the home page as the job card sheet opens it.
class ServiceInvoiceFixture : public BillingFixture {
protected:
    void SetUp() override
    {
        // The base comes first, as it provides the session and the database used below. The
        // customer is added before the listener, so that step cannot add to ledgerHeard.
        BillingFixture::SetUp();
        customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
        ledgerKey = session->customerLedgerSync().listen([this](const CustomerLedgerChange &) { ++ledgerHeard; });
    }
    void TearDown() override
    {
        // The listener holds a pointer to this fixture, so it is removed while the session still
        // exists and before the base takes it down.
        session->customerLedgerSync().unlisten(ledgerKey);
        BillingFixture::TearDown();
    }

    // A completed card; `advance` is taken by `mode` into the ledger.
    qint64 newCard(double advance = 0.0, const QString &mode = QStringLiteral("Cash"),
                   const QString &jobType = QStringLiteral("Service / Repair"))
    {
        // The card is saved with the status New / Received; a test that needs it finished calls
        // complete() afterwards.
        const QVariantMap values = map({{"service_category", QStringLiteral("CCTV")},
                                        {"job_type", jobType},
                                        {"product_or_project", QStringLiteral("4 camera kit")},
                                        {"serial_number", QStringLiteral("DVR-7781")},
                                        {"complaint", QStringLiteral("No video on channel 2")},
                                        {"technician", QStringLiteral("Manoj")},
                                        {"advance_amount", advance},
                                        {"advance_payment_mode", mode},
                                        {"created_at", QStringLiteral("2026-05-02T10:00:00.000")},
                                        {"estimate_date", QStringLiteral("2026-05-02")},
                                        {"delivery_date", QStringLiteral("2026-05-09")},
                                        {"delivery_time", QStringLiteral("17:00")},
                                        {"job_status", QStringLiteral("New / Received")}});
        const Customer owner = *CustomerStore(*db).getCustomer(customer);
        // Saved through the store and not as a bare row, so that an advance is booked along with
        // the card.
        return CustomerDocumentStore(*db)
            .saveJobCard(std::nullopt, owner, std::nullopt, QStringLiteral("Head Office"), std::nullopt, {}, values)
            .document.value(QStringLiteral("id"))
            .toLongLong();
    }
    qint64 addPart(qint64 card, const QString &name, qint64 quantity, double rate, const QString &serial = QString())
    {
        // Each call makes its own product with a stock of 10, even for a name used before. The
        // part reserves its full quantity, and its amount covers the whole line: 2 at 150.0 gives
        // 300.0.
        const qint64 product =
            insert(*db, QStringLiteral("products"), map({{"name", name}, {"stock", 10}, {"sale_price", rate}}));
        return insert(*db, QStringLiteral("service_job_card_parts"),
                      map({{"job_card_id", card},
                           {"product_id", product},
                           {"product_name", name},
                           {"quantity", quantity},
                           {"reserved_quantity", quantity},
                           {"rate", rate},
                           {"amount", rate * static_cast<double>(quantity)},
                           {"serial_number", serial}}));
    }
    qint64 addLabour(qint64 card, const QString &description, qint64 quantity, double total, double gst = 18.0)
    {
        // Here the amount is the price of one unit, unlike in addPart(): a total of 500.0 for 2 is
        // stored as 250.0 each. The quantity must not be zero.
        return insert(*db, QStringLiteral("service_job_card_labour"),
                      map({{"job_card_id", card},
                           {"description", description},
                           {"quantity", quantity},
                           {"amount", total / static_cast<double>(quantity)},
                           {"total", total},
                           {"hsn_code", QStringLiteral("998719")},
                           {"gst_percentage", gst}}));
    }
    void complete(qint64 card)
    {
        ServiceJobCardWorkflowStore(*db).updateServiceJobCardStatus(card, QStringLiteral("Completed"));
    }
    // A live bill linked to the card, as another device leaves it.
    qint64 addLinkedBill(const QString &number, qint64 card)
    {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", number},
                           {"bill_type", QStringLiteral("GST")},
                           {"customer_id", customer},
                           {"customer_name", QStringLiteral("Ravi Kumar")},
                           {"bill_date", QStringLiteral("2026-05-10")},
                           {"grand_total", 10.0},
                           {"bill_status", QStringLiteral("ACTIVE")},
                           {"service_job_card_id", card}}));
    }
    QVariantMap cardRow(qint64 card)
    {
        // A copy of the row as it is now, or an empty map for an unknown id. Read it again after
        // complete() or it still carries the old status.
        return db->rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ?"), {card}).value(0);
    }

    // Opens the page for the card without answering the opening question.
    ServiceInvoicePage *openUnanswered(const QVariantMap &card)
    {
        // The preview factory and the print dialog are set before the push, so they are in place
        // when the page comes up. The factory keeps the newest preview in the fixture, where a
        // test can reach it.
        invoice = new ServiceInvoicePage(*session, *db, stack, card);
        invoice->setPreviewFactory(
            [this](const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch) {
                preview = new BillPreviewPage(*session, *db, bill, items, branch, printer, files);
                return preview;
            });
        invoice->setPrintDialog(&printer);
        // The count is kept apart from the value, because a page closed without a result gives an
        // empty one that looks like no call at all.
        stack->push(invoice, [this](const std::optional<QVariant> &result) {
            ++results;
            lastResult = result;
        });
        return invoice;
    }
    // Opens the page and answers the opening question with `answer`.
    ServiceInvoicePage *open(const QVariantMap &card, const QString &answer = QStringLiteral("GST Invoice"))
    {
        // Registered before the page opens, as the question may run its own event loop and keep
        // the push from returning. The button is found by its exact text.
        onDialog<QMessageBox>([answer](QMessageBox *question) {
            for (QAbstractButton *button : question->buttons()) {
                if (button->text() == answer)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        openUnanswered(card);
        // Waits for both the load and the question to end. The outcome is dropped on purpose, so
        // running out of time shows up in the test's own checks.
        static_cast<void>(
            erp::test::eventually([this] { return !invoice->isLoading() && !QApplication::activeModalWidget(); }));
        return invoice;
    }

    // Runs `act` on the saved dialog once it is on screen (it is not modal).
    void onSavedDialog(std::function<void(ServiceInvoiceSavedDialog *)> act)
    {
        // Owned by the window, so a timer whose dialog never appears goes away with it.
        auto *timer = new QTimer(window.get());
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<ServiceInvoiceSavedDialog *>(top);
                // Passes over a dialog that is closed but not yet deleted.
                if (dialog == nullptr || !dialog->isVisible())
                    continue;
                // Stopped before act runs, since act may start an event loop in which the timer
                // would fire again and act twice. It is deleted later because this code runs
                // inside its own signal.
                timer->stop();
                timer->deleteLater();
                act(dialog);
                // Leaves at once, as act may have closed widgets that the list still points to.
                return;
            }
        });
        timer->start();
    }

    qint64 customer = 0;
    ServiceInvoicePage *invoice = nullptr;
    quint64 ledgerKey = 0;
    int ledgerHeard = 0;
};

} // namespace erp::test
