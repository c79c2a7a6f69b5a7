/*
 * Runs the actions of the invoice page: it loads a job card's parts and labour into m_lines, lets
 * the user edit or drop lines, and turns the result into a preview or a saved invoice. Edits
 * change the page's state and then call refresh(), while amounts come from figures(), taken anew
 * when needed. Saving goes from checks that write nothing, through a snapshot of figures and
 * header, to the posting and then afterSave(). Dialogs, store calls and the posting may outlast
 * the page, so a QPointer to it is tested before members are touched again. While m_saving is set,
 * the date picker, line edits, preview and a second save return at once.
 */
#include "pages/services/service_invoice_page.h"

#include "database/service/service_invoice_posting.h"
#include "database/service/service_job_card_labour_store.h"
#include "database/service/service_job_card_part_store.h"
#include "models/sales/bill_figures.h"
#include "models/service/service_invoice_lines.h"
#include "pages/billing/bill_preview_page.h"
#include "pages/services/service_invoice_saved_dialog.h"
#include "services/printing/invoice_print_service.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/entry/gst_item_editor.h"
#include "widgets/load_state.h"
#include "widgets/page_dialog_runner.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_print_dialog_service.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <exception>

namespace erp {

namespace {} // namespace

// Collects the rows in a local list and replaces m_lines only when both stores have answered, so a
// failure in the labour read leaves the former lines in place. Parts come before labour: two parts
// and one labour row give indexes 0 and 1 for the parts and 2 for the labour.
void ServiceInvoicePage::loadJobCardItems()
{
    QPointer<ServiceInvoicePage> self(this);
    try {
        const qint64 cardId = Lenient::toInt(m_jobCard.value(QStringLiteral("id")));
        // An id of zero or below is thrown here so that it ends in the same handler as a failed
        // read.
        if (cardId <= 0)
            throw StateError(QStringLiteral("Job Card ID is missing."));
        QList<QVariantMap> lines;
        for (const Row &part : ServiceJobCardPartStore(m_database).getServiceJobCardParts(cardId))
            lines.append(ServiceInvoiceLines::fromPart(part));
        for (const Row &labour : ServiceJobCardLabourStore(m_database).getServiceJobCardLabour(cardId))
            lines.append(ServiceInvoiceLines::fromLabour(labour));
        if (!self)
            return;
        m_lines = lines;
        m_itemsState->showContent();
        // Must follow the assignment of m_lines, because the status is worked out from figures().
        updatePaymentStatusFromAmount();
        refresh();
    } catch (const std::exception &error) {
        if (!self)
            return;
        // The snack bar says why; the items section shows its empty line.
        m_itemsState->showEmpty();
        refresh();
        showMessage(ScreenFailure::text(QStringLiteral("Could not load Job Card items: "), error));
    }
}

void ServiceInvoicePage::askBillingType()
{
    QPointer<ServiceInvoicePage> self(this);
    // No escape button: neither Esc nor a click beside it answers.
    QMessageBox question(this);
    question.setObjectName(QStringLiteral("billing-type-question"));
    question.setWindowTitle(QStringLiteral("Create Service Bill or GST Invoice?"));
    question.setText(QStringLiteral("Create Service Bill or GST Invoice?"));
    question.setInformativeText(QStringLiteral("Choose the document type for this Job Card."));
    QPushButton *plain = question.addButton(QStringLiteral("Bill (No GST)"), QMessageBox::ActionRole);
    QPushButton *gst = question.addButton(QStringLiteral("GST Invoice"), QMessageBox::AcceptRole);
    question.setDefaultButton(gst);
    question.exec();
    if (!self)
        return;
    // If neither button was clicked, the bill type stays as it was.
    if (question.clickedButton() == plain)
        setBillType(ServiceInvoiceFigures::kNonGst);
    else if (question.clickedButton() == gst)
        setBillType(ServiceInvoiceFigures::kGst);
}

void ServiceInvoicePage::setBillType(const QString &billType)
{
    m_billType = billType;
    refresh();
}

void ServiceInvoicePage::setInvoiceDate(const QDateTime &date)
{
    m_invoiceDate = date;
    refresh();
}

bool ServiceInvoicePage::eventFilter(QObject *watched, QEvent *event)
{
    // Only the mouse release opens the picker, and it is then consumed. A disabled field falls
    // through to the base class.
    if (watched == m_dateField && event->type() == QEvent::MouseButtonRelease && m_dateField->isEnabled()) {
        pickInvoiceDate();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ServiceInvoicePage::pickInvoiceDate()
{
    if (m_saving)
        return;
    QPointer<ServiceInvoicePage> self(this);
    const std::optional<QDate> picked = DatePickerDialog::pick(
        this, QStringLiteral("Service Invoice Date"), m_invoiceDate.date(), QDate(2020, 1, 1), QDate(2100, 1, 1));
    // The picked day is stored at midnight, so 15 March 2026 becomes 2026-03-15 00:00. A cancelled
    // picker leaves the date alone.
    if (self && picked)
        setInvoiceDate(QDateTime(*picked, QTime(0, 0)));
}

void ServiceInvoicePage::editLineGst(int index)
{
    if (m_saving || index < 0 || index >= m_lines.size())
        return;
    // A copy, not a reference: m_lines may change while the editor is open.
    const QVariantMap line = m_lines.at(index);
    const QVariant rate = line.value(QStringLiteral("gst_percentage"));
    QPointer<ServiceInvoicePage> self(this);
    // A rate that is not a number is passed as no rate at all, which keeps it distinct from a real
    // 0 %.
    const std::optional<QVariantMap> chosen = showGstItemEditor(
        this, RowValue::text(line, QStringLiteral("description")), RowValue::text(line, QStringLiteral("hsn_code")),
        Lenient::isNumber(rate) ? std::optional<double>(rate.toDouble()) : std::nullopt);
    // The index is tested again because the list may have become shorter while the editor was
    // open.
    if (!self || !chosen || index >= m_lines.size())
        return;
    m_lines[index].insert(QStringLiteral("hsn_code"), chosen->value(QStringLiteral("hsn_code")));
    m_lines[index].insert(QStringLiteral("gst_percentage"), chosen->value(QStringLiteral("gst_percentage")));
    refresh();
}

void ServiceInvoicePage::removeLine(int index)
{
    // With three lines, indexes 0 to 2 are accepted. Later lines move down by one after a removal,
    // so an index kept from before no longer fits.
    if (m_saving || index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    refresh();
}

// Replaces whatever status is held with the one the amounts give, then brings the choice boxes
// into line.
void ServiceInvoicePage::updatePaymentStatusFromAmount()
{
    m_paymentStatus = figures().paymentStatusFromAmount();
    refreshChoices();
}

bool ServiceInvoicePage::validateForm()
{
    const bool named = !m_customerName->text().trimmed().isEmpty();
    m_nameError->setText(named ? QString() : QStringLiteral("Enter customer name"));
    m_nameError->setVisible(!named);
    return named;
}

// The GST check comes first and stops there, so with both faults the user sees only the GST
// message. A missing name is shown beside its field by validateForm(), not in the snack bar.
bool ServiceInvoicePage::validateForPreviewOrSave()
{
    const ServiceInvoiceFigures current = figures();
    if (const std::optional<QString> error = current.gstLineError()) {
        showMessage(*error);
        return false;
    }
    return validateForm();
}

void ServiceInvoicePage::openPdfPreview()
{
    if (m_saving)
        return;
    try {
        if (!validateForPreviewOrSave())
            return;
        // Lines can all have been removed by the user, so an empty list is possible even after a
        // good load.
        if (m_lines.isEmpty()) {
            showMessage(QStringLiteral("There are no bill items to preview."));
            return;
        }
        const ServiceInvoiceFigures current = figures();
        if (const std::optional<QString> error = current.quantityOrDiscountError()) {
            showMessage(*error);
            return;
        }
        QWidget *preview = m_previewFactory
                               ? m_previewFactory(current.pdfBill(header()), current.pdfItems(), m_branch)
                               : BillPreviewPage::withSystemDialogs(m_session, m_database, current.pdfBill(header()),
                                                                    current.pdfItems(), m_branch);
        if (m_stack)
            m_stack->push(preview);
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not open preview: "), error));
    }
}

void ServiceInvoicePage::saveInvoice(bool print)
{
    if (m_saving)
        return;
    QPointer<ServiceInvoicePage> self(this);
    if (!validateForPreviewOrSave())
        return;
    if (m_lines.isEmpty()) {
        showMessage(QStringLiteral("Job Card has no bill items."));
        return;
    }
    const ServiceInvoiceFigures checked = figures();
    if (const std::optional<QString> error = checked.quantityOrDiscountError()) {
        showMessage(*error);
        return;
    }
    // One posting object serves the customer lookup, the advance check and the save itself.
    ServiceInvoicePosting posting(m_database, &m_session.customerLedgerSync());
    qint64 customerId = 0;
    try {
        // The customer must be settled first, since the ledger advance below is looked up by this
        // id.
        const std::optional<qint64> customer =
            posting.resolveCustomer(Lenient::toInt(m_jobCard.value(QStringLiteral("customer_id"))), m_mobile->text());
        if (!customer) {
            showMessage(QStringLiteral("Customer could not be found using the mobile number."));
            return;
        }
        customerId = *customer;
        if (checked.receivedExceedsTotal()) {
            showMessage(QStringLiteral("Received payment cannot be greater than invoice total."));
            return;
        }
        // An advance counts only as far as the ledger holds it. With 500 applied and 300 held the
        // save is refused; with 500 held it goes on. The tolerance keeps rounding remainders from
        // blocking it.
        if (checked.advanceApplied() > Money::kTolerance) {
            const double held = posting.ledgerAdvance(customerId, value(QStringLiteral("job_card_number")));
            if (checked.advanceApplied() > held + Money::kTolerance) {
                showMessage(QStringLiteral("The Job Card shows an advance of ") + BillFigures::shown(m_jobCardAdvance) +
                            QStringLiteral(", but the matching Customer Ledger advance receipt is only ") +
                            BillFigures::shown(held) +
                            QStringLiteral(". Verify the Job Card advance before creating this invoice."));
                return;
            }
        }
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not save invoice: "), error));
        return;
    }

    // Has to run before the snapshot below, so that the saved figures are taken after the status
    // matches the amounts.
    updatePaymentStatusFromAmount();
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    setSaving(true);
    QString billNumber;
    // The snapshot is what gets posted, and afterSave() prints and shows the same objects, so
    // later changes to the fields cannot make them differ from the saved invoice.
    const ServiceInvoiceFigures saved = figures();
    const ServiceInvoiceHeader savedHeader = header();
    try {
        // The year follows the invoice date, not today's date.
        m_financialYear = ServiceInvoiceFigures::financialYear(savedHeader.invoiceDate.date());
        billNumber = posting.save(saved, savedHeader, customerId);
    } catch (const std::exception &error) {
        // A failed save unlocks the page with its entries kept, so the user can try again.
        if (self) {
            setSaving(false);
            showMessage(ScreenFailure::text(QStringLiteral("Could not save invoice: "), error));
        }
        return;
    }
    if (!self)
        return;
    // Sent before printing and the dialog, so listeners hear of the invoice even if printing then
    // fails.
    Q_EMIT invoiceSaved(billNumber);
    afterSave(billNumber, saved, savedHeader, print);
}

void ServiceInvoicePage::afterSave(const QString &billNumber, const ServiceInvoiceFigures &saved,
                                   const ServiceInvoiceHeader &header, bool print)
{
    QPointer<ServiceInvoicePage> self(this);
    const QVariantMap bill = saved.pdfBill(header, billNumber);
    const QList<QVariantMap> items = saved.pdfItems();
    // The invoice is already stored here, so a printing failure is only reported and the saved
    // dialog still follows.
    if (print) {
        try {
            InvoicePrintService::printBill(
                bill, m_branch, items, BillPreviewPage::companyDetails(m_session, m_database, m_branch), printDialog());
        } catch (const std::exception &error) {
            if (self)
                showMessage(ScreenFailure::text(
                    QStringLiteral("Invoice ") + billNumber + QStringLiteral(" saved, but printing failed: "), error));
        }
        if (!self)
            return;
    }
    // Owned by the window (a child of the disabled page would be disabled too).
    QPointer<ServiceInvoiceSavedDialog> dialog = new ServiceInvoiceSavedDialog(
        saved.isGst(), billNumber, saved.grandTotal(), saved.paid(), saved.balance(), window());
    const int answer = PageDialogRunner::run(dialog, this, true);
    // The window may have destroyed the dialog already; the QPointer is then null and the delete
    // does nothing.
    delete dialog.data();
    if (!self)
        return;
    // canGoBack() answers no while this is set, so it is cleared before the page is finished or
    // popped.
    m_saving = false;
    // Kept in a local because the page may be gone after pop(), and the push that follows still
    // needs the stack.
    PageStack *stack = m_stack;
    // Without a stack, or with another page on top, there is nothing to close here, so the page is
    // just unlocked.
    if (!stack || stack->top() != this) {
        setSaving(false);
        return;
    }
    if (answer != QDialog::Accepted) {
        stack->finish(this, true);
        return;
    }
    // The saved invoice takes this page's place; the opener hears no result.
    QWidget *preview = nullptr;
    // The preview is built before this page is popped, so a failure can still be shown here and
    // the page closed with true.
    try {
        preview = m_previewFactory ? m_previewFactory(bill, items, m_branch)
                                   : BillPreviewPage::withSystemDialogs(m_session, m_database, bill, items, m_branch);
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not open preview: "), error));
        stack->finish(this, true);
        return;
    }
    stack->pop();
    stack->push(preview);
}

// A dialog service that was set from outside wins. Otherwise the system one is created on first
// use and kept for later prints; the page owns it, so the reference must not outlive the page.
PrintDialogService &ServiceInvoicePage::printDialog()
{
    if (m_printDialog)
        return *m_printDialog;
    if (!m_systemPrintDialog)
        m_systemPrintDialog = std::make_unique<SystemPrintDialogService>(this);
    return *m_systemPrintDialog;
}

void ServiceInvoicePage::showMessage(const QString &text)
{
    // On a hidden page the text is dropped, not held back for later.
    if (isVisible())
        SnackBar::showError(this, text);
}

} // namespace erp
