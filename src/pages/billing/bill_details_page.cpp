/*
 * Shows one bill with its customer, items, totals and payment state, and starts the work that can
 * be done on it: adding a payment, editing, cancelling, printing, saving a PDF and opening a
 * WhatsApp message. The bill and its items are held as row maps, and the body is built afresh from
 * them. After a payment, a cancellation or a removed line, reloadBill reads both from the database
 * and rebuilds the body. Handlers that open dialogs or call services watch the page through a
 * QPointer, and the busy flag keeps PDF saving and sharing from overlapping.
 */
#include "pages/billing/bill_details_page.h"

#include "database/customers/customer_payment_store.h"
#include "database/customers/customer_store.h"
#include "database/database_helper.h"
#include "database/sales/bill_history_store.h"
#include "database/sales/invoice_edit_store.h"
#include "database/sales/sales_store.h"
#include "models/customers/whatsapp_number.h"
#include "models/sales/bill_figures.h"
#include "models/sales/gst_tax_rows.h"
#include "models/sales/whatsapp_invoice_message.h"
#include "pages/billing/add_payment_dialog.h"
#include "pages/billing/invoice_editor_dialog.h"
#include "pages/billing/payment_history_dialog.h"
#include "pages/billing/sales_bill_cancel_flow.h"
#include "platform/desktop_url_launcher.h"
#include "platform/file_dialogs.h"
#include "services/printing/invoice_print_service.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/filled_button.h"
#include "widgets/invoice_edit_guard.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_file_dialogs.h"
#include "widgets/system_print_dialog_service.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

// Reads an amount leniently by key; the key is taken as Latin-1 text.
double toDouble(const QVariantMap &row, const char *key)
{
    return Lenient::toDouble(row.value(QString::fromLatin1(key)));
}

QString money(const QVariantMap &row, const char *key)
{
    return BillFigures::shown(toDouble(row, key));
}

// Labels wrap, so long names and addresses grow downwards and do not widen the page.
QLabel *text(const QString &value, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The frame always gets a QVBoxLayout. Callers cast layout() to that type without a check, so
// another layout kind here would break them.
QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("detail-card"));
    frame->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("detail-card")));
    new QVBoxLayout(frame);
    return frame;
}

// One figure row: the label on the left, the value on the right.
QWidget *detailTotalRow(const QString &label, const QString &value, bool bold, bool large, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    QLabel *left = text(label, row, bold);
    QLabel *right = text(value, row, bold);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (large) {
        ThemePalette::applyFont(left, ThemeFont::CardHeading, true);
        ThemePalette::applyFont(right, ThemeFont::CardHeading, true);
    }
    layout->addWidget(left, 1);
    layout->addWidget(right);
    return row;
}

// One sold line: name, HSN, quantity, rate and GST on the left, its total at
// the right.
QFrame *itemCard(const QVariantMap &item, bool gst, QWidget *parent)
{
    QFrame *line = card(parent);
    auto *lineLayout = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(text(RowValue::text(item, QStringLiteral("product_name")), line, true));
    if (gst)
        left->addWidget(text(QStringLiteral("HSN: ") + RowValue::text(item, QStringLiteral("hsn_code")), line));
    // A null quantity is shown as 0; any other value is shown as its own text and not in the money
    // format.
    const QVariant quantity = item.value(QStringLiteral("quantity"));
    left->addWidget(
        text(QStringLiteral("Qty: ") + (quantity.isNull() ? QStringLiteral("0") : Lenient::toText(quantity)), line));
    left->addWidget(text(QStringLiteral("Rate: ") + money(item, "rate"), line));
    if (gst)
        left->addWidget(text(QStringLiteral("GST: ") + QString::number(toDouble(item, "gst_percentage"), 'f', 2) +
                                 QStringLiteral("%"),
                             line));
    lineLayout->addLayout(left, 1);
    lineLayout->addWidget(text(money(item, "total"), line, true), 0, Qt::AlignTop);
    static_cast<QVBoxLayout *>(line->layout())->addLayout(lineLayout);
    return line;
}

} // namespace

// Keeps references to the session and the database, so both must outlive the page. The bill and
// the items are the page's own copies, replaced on reload.
BillDetailsPage::BillDetailsPage(SessionContext &session, Database &database, QVariantMap bill,
                                 QList<QVariantMap> items, bool openEditorOnStart, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_bill(std::move(bill)), m_items(std::move(items)),
      m_clickToChatHost(WhatsAppInvoiceMessage::kDefaultWebHost)
{
    setObjectName(QStringLiteral("bill-details-page"));
    auto *bar = new AppBar(QStringLiteral("Bill Details"), this);
    // Each button also goes into m_actions, where setBusy and barAction find it by its tool tip.
    const auto action = [&](const QString &icon, const QString &tip, auto slot) {
        auto *button = new QToolButton(bar);
        button->setToolTip(tip);
        button->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::Primary)));
        connect(button, &QToolButton::clicked, this, slot);
        bar->addAction(button);
        m_actions.append(button);
        return button;
    };
    action(QStringLiteral("history"), QStringLiteral("Payment History"), [this] { showPaymentHistory(); });
    action(QStringLiteral("picture_as_pdf"), QStringLiteral("Save PDF"), [this] { savePdf(); });
    action(QStringLiteral("share"), QStringLiteral("WhatsApp Invoice"), [this] { shareInvoicePdfAndText(); });
    action(QStringLiteral("print"), QStringLiteral("Print Bill"), [this] { printBill(); });
    // Created without a tip, because rebuild sets the wording by the kind of bill. The pointer is
    // kept so that rebuild can hide the button as well.
    m_cancelAction = action(QStringLiteral("cancel"), QString(), [this] { cancelBill(); });

    m_stackedBody = new LoadState(this);
    m_scroll = new QScrollArea(m_stackedBody);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_stackedBody->setContent(m_scroll);
    m_stackedBody->showContent();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_stackedBody, 1);

    // Must come after the cancel button and the scroll area exist, since rebuild uses both.
    rebuild();
    // The zero timer puts the editor off until the event loop runs, by which time the constructor
    // has returned. If the page is gone by then, nothing opens.
    if (openEditorOnStart) {
        QPointer<BillDetailsPage> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->openInvoiceEditor();
        });
    }
}

// Defined here, where the service classes held by unique_ptr are complete types, as deleting them
// requires.
BillDetailsPage::~BillDetailsPage() = default;

// Asked by the cards, the buttons and the handlers alike, so they agree on what cancelled means;
// case and outer blanks are ignored.
bool BillDetailsPage::isCancelled() const
{
    return RowValue::text(m_bill, QStringLiteral("bill_status")).trimmed().toUpper() == QLatin1String("CANCELLED");
}

bool BillDetailsPage::isServiceInvoice() const
{
    return Lenient::toInt(m_bill.value(QStringLiteral("service_job_card_id"))) > 0;
}

// Cancellation comes first, whatever the balance. Then a balance of 0.01 or less, including a
// negative one, is PAID. A balance of 50 is PARTIAL with 20 received and DUE with nothing
// received.
QString BillDetailsPage::paymentStatus() const
{
    if (isCancelled())
        return QStringLiteral("CANCELLED");
    if (Money::toPaise(toDouble(m_bill, "balance_amount")) <= 1)
        return QStringLiteral("PAID");
    return toDouble(m_bill, "advance_paid") > 0 ? QStringLiteral("PARTIAL") : QStringLiteral("DUE");
}

// The session's default branch stands in for a null value only; an empty stored text is returned
// as it is.
QString BillDetailsPage::branch() const
{
    const QVariant value = m_bill.value(QStringLiteral("branch"));
    return value.isNull() ? m_session.defaultBranch() : Lenient::toText(value);
}

// A blank bill number gives "BILL.pdf", so the save dialog does not start with a bare extension.
QString BillDetailsPage::suggestedFileName() const
{
    const QString number = RowValue::text(m_bill, QStringLiteral("bill_number")).trimmed();
    return (number.isEmpty() ? QStringLiteral("BILL") : number) + QStringLiteral(".pdf");
}

void BillDetailsPage::showMessage(const QString &message, bool success)
{
    if (success)
        SnackBar::showSuccess(this, message);
    else
        SnackBar::showMessage(this, message);
}

// Swaps the body for the loading view and back. savePdf and shareInvoicePdfAndText read the flag
// to refuse a second start.
void BillDetailsPage::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        m_stackedBody->showLoading();
    else
        m_stackedBody->showContent();
    // The two buttons are found by their tool tips, so a change to those texts in the constructor
    // must be made here too.
    for (QToolButton *button : m_actions) {
        const QString tip = button->toolTip();
        if (tip == QLatin1String("Save PDF") || tip == QLatin1String("WhatsApp Invoice"))
            button->setEnabled(!busy);
    }
}

// Brings the bar and the body in line with m_bill. Call it after each change to the bill or its
// items, as the labels hold plain text and do not update themselves.
void BillDetailsPage::rebuild()
{
    const bool cancelled = isCancelled();
    m_cancelAction->setVisible(!cancelled);
    m_cancelAction->setToolTip(isServiceInvoice() ? QStringLiteral("Cancel Service") : QStringLiteral("Cancel Sale"));
    // takeWidget hands the old body back to this code; setWidget alone would delete it at once.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(buildBody());
    // Deleted later and not now, because a rebuild can start from a click on a button inside this
    // old body, whose signal is still being handled.
    if (old)
        old->deleteLater();
}

// The body is created without a parent; setWidget in rebuild takes ownership. The order of the
// calls is the order on the page.
QWidget *BillDetailsPage::buildBody()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    // Decided once and passed on, so all cards treat the bill as the same kind.
    const bool gst = RowValue::text(m_bill, QStringLiteral("bill_type")) == QLatin1String("GST");
    layout->addWidget(headerCard(gst, body));
    layout->addWidget(customerCard(gst, body));
    layout->addWidget(text(QStringLiteral("Items"), body, true));
    for (const QVariantMap &item : m_items)
        layout->addWidget(itemCard(item, gst, body));
    layout->addWidget(totalsCard(gst, body));
    layout->addWidget(paymentCard(body));
    addActionButtons(body, layout);
    layout->addStretch();
    return body;
}

// The business and branch, the bill's number, kind and date, EDIT INVOICE
// or the cancelled banner.
QFrame *BillDetailsPage::headerCard(bool gst, QWidget *parent)
{
    const bool cancelled = isCancelled();
    const CompanyIdentity &company = m_session.company();
    QFrame *header = card(parent);
    auto *headerLayout = static_cast<QVBoxLayout *>(header->layout());
    QLabel *business = text(company.businessName(), header, true);
    ThemePalette::applyFont(business, ThemeFont::FormHeading, true);
    business->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(business);
    for (const QString &line : {branch() + QStringLiteral(" Branch"), company.branchAddress(branch())}) {
        QLabel *label = text(line, header);
        label->setAlignment(Qt::AlignCenter);
        headerLayout->addWidget(label);
    }
    headerLayout->addWidget(
        text(QStringLiteral("Bill Number: ") + RowValue::text(m_bill, QStringLiteral("bill_number")), header, true));
    QLabel *type = text(gst ? QStringLiteral("GST BILL") : QStringLiteral("NON-GST BILL"), header, true);
    type->setStyleSheet(ThemePalette::textStyle(gst ? ThemeColor::Primary : ThemeColor::Alert));
    headerLayout->addWidget(type);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(
        text(QStringLiteral("Date: ") + AppDate::format(m_bill.value(QStringLiteral("bill_date")), QString()), header),
        1);
    // A cancelled bill gets no edit button; openInvoiceEditor checks again, since it can also be
    // started from the constructor's timer.
    if (!cancelled) {
        auto *edit = new QPushButton(QStringLiteral("EDIT INVOICE"), header);
        MaterialIcons::setButtonIcon(edit, QStringLiteral("edit"), ThemePalette::color(ThemeColor::Primary), QString());
        connect(edit, &QPushButton::clicked, this, [this] { openInvoiceEditor(); });
        dateRow->addWidget(edit);
    }
    headerLayout->addLayout(dateRow);
    if (cancelled) {
        QLabel *banner =
            text(QStringLiteral("CANCELLED — this document is retained for history and cannot be edited or paid."),
                 header, true);
        banner->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
        headerLayout->addWidget(banner);
    }
    return header;
}

// The address is left out when empty. The customer's GST number appears only on a GST bill that
// has one.
QFrame *BillDetailsPage::customerCard(bool gst, QWidget *parent)
{
    QFrame *customer = card(parent);
    auto *customerLayout = static_cast<QVBoxLayout *>(customer->layout());
    customerLayout->addWidget(text(QStringLiteral("Customer"), customer, true));
    customerLayout->addWidget(text(RowValue::text(m_bill, QStringLiteral("customer_name")), customer));
    customerLayout->addWidget(text(RowValue::text(m_bill, QStringLiteral("customer_mobile")), customer));
    const QString address = RowValue::text(m_bill, QStringLiteral("customer_address"));
    if (!address.isEmpty())
        customerLayout->addWidget(text(address, customer));
    const QString customerGst = RowValue::text(m_bill, QStringLiteral("customer_gst"));
    if (gst && !customerGst.isEmpty())
        customerLayout->addWidget(text(QStringLiteral("GST: ") + customerGst, customer));
    return customer;
}

QFrame *BillDetailsPage::totalsCard(bool gst, QWidget *parent)
{
    QFrame *totals = card(parent);
    auto *totalsLayout = static_cast<QVBoxLayout *>(totals->layout());
    totalsLayout->addWidget(
        detailTotalRow(QStringLiteral("Subtotal"), money(m_bill, "subtotal"), false, false, totals));
    // A non-GST bill skips the tax rows and the GST total and goes from the subtotal to the grand
    // total.
    if (gst) {
        // An inter-state bill shows its IGST in place of the halves.
        for (const GstTaxRows::Row &tax :
             GstTaxRows::rows(toDouble(m_bill, "cgst"), toDouble(m_bill, "sgst"), toDouble(m_bill, "igst")))
            totalsLayout->addWidget(detailTotalRow(tax.label, BillFigures::shown(tax.amount), false, false, totals));
        totalsLayout->addWidget(
            detailTotalRow(QStringLiteral("GST Total"), money(m_bill, "gst_total"), false, false, totals));
    }
    auto *divider = new QFrame(totals);
    divider->setFrameShape(QFrame::HLine);
    totalsLayout->addWidget(divider);
    totalsLayout->addWidget(
        detailTotalRow(QStringLiteral("Grand Total"), money(m_bill, "grand_total"), true, true, totals));
    return totals;
}

// The mode, received and balance, and the payment status chip.
QFrame *BillDetailsPage::paymentCard(QWidget *parent)
{
    QFrame *payment = card(parent);
    auto *paymentLayout = static_cast<QVBoxLayout *>(payment->layout());
    // An empty payment mode is shown as Cash; the bill itself is not changed.
    const QString mode = RowValue::text(m_bill, QStringLiteral("payment_mode"));
    paymentLayout->addWidget(detailTotalRow(QStringLiteral("Payment Mode"),
                                            mode.isEmpty() ? QStringLiteral("Cash") : mode, false, false, payment));
    paymentLayout->addWidget(
        detailTotalRow(QStringLiteral("Received Payment"), money(m_bill, "advance_paid"), false, false, payment));
    paymentLayout->addWidget(
        detailTotalRow(QStringLiteral("Balance Amount"), money(m_bill, "balance_amount"), true, false, payment));
    const QString status = paymentStatus();
    QLabel *chip = text(status, payment, true);
    chip->setObjectName(QStringLiteral("payment-status-chip"));
    // DUE and CANCELLED both end in the danger colour.
    const ThemeColor chipColor = status == QLatin1String("PAID")      ? ThemeColor::Success
                                 : status == QLatin1String("PARTIAL") ? ThemeColor::Alert
                                                                      : ThemeColor::Danger;
    chip->setStyleSheet(ThemePalette::textStyle(chipColor));
    paymentLayout->addWidget(chip, 0, Qt::AlignRight);
    return payment;
}

// What can be done with the bill, in a column under the cards.
void BillDetailsPage::addActionButtons(QWidget *body, QVBoxLayout *layout)
{
    const bool cancelled = isCancelled();
    // Adds a button at the end of the column and returns it for further styling, so the calls
    // below set the order from top to bottom.
    const auto button = [&](const QString &label, auto slot) {
        auto *pushButton = new QPushButton(label, body);
        connect(pushButton, &QPushButton::clicked, this, slot);
        layout->addWidget(pushButton);
        return pushButton;
    };
    // The same one-paisa limit as in paymentStatus, so the button does not appear beside a PAID
    // chip. A balance of 0.01 hides it and 0.02 shows it.
    if (!cancelled && Money::toPaise(toDouble(m_bill, "balance_amount")) > 1) {
        QPushButton *add = button(QStringLiteral("ADD PAYMENT"), [this] { addPayment(); });
        add->setObjectName(QStringLiteral("add-payment"));
        FilledButton::apply(add, ThemeColor::Success, QStringLiteral("payments"));
    }
    button(QStringLiteral("PAYMENT HISTORY"), [this] { showPaymentHistory(); });
    if (!cancelled) {
        QPushButton *cancel =
            button(isServiceInvoice() ? QStringLiteral("CANCEL SERVICE") : QStringLiteral("CANCEL SALE"),
                   [this] { cancelBill(); });
        cancel->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    }
    // The enabled state is fixed when the body is built; setBusy changes only the bar buttons and
    // the visible view.
    button(QStringLiteral("SAVE BILL AS PDF"), [this] { savePdf(); })->setEnabled(!m_busy);
    button(QStringLiteral("PRINT BILL"), [this] { printBill(); });
    // Works only while the page's direct parent is a PageStack; under any other parent the click
    // does nothing.
    button(QStringLiteral("BACK TO BILL HISTORY"), [this] {
        if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
            stack->back();
    });
}

// Collects the non-empty label texts of the current body. Button captions and the bar are not
// included.
QStringList BillDetailsPage::texts() const
{
    QStringList result;
    if (!m_scroll->widget())
        return result;
    for (const QLabel *label : m_scroll->widget()->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            result << label->text();
    return result;
}

// Returns the first body button with exactly this caption, or null. The pointer is good only until
// the next rebuild, which replaces the body.
QPushButton *BillDetailsPage::button(const QString &label) const
{
    if (!m_scroll->widget())
        return nullptr;
    for (QPushButton *candidate : m_scroll->widget()->findChildren<QPushButton *>())
        if (candidate->text() == label)
            return candidate;
    return nullptr;
}

// Skips hidden buttons, so the cancel action of a cancelled bill is not found. isHidden is used
// because isVisible would also be false for every button while the page itself is not shown.
QToolButton *BillDetailsPage::barAction(const QString &toolTip) const
{
    for (QToolButton *candidate : m_actions)
        if (candidate->toolTip() == toolTip && !candidate->isHidden())
            return candidate;
    return nullptr;
}

// Reads the bill again by its id. If the row no longer exists, the page keeps what it shows.
void BillDetailsPage::reloadBill()
{
    const qint64 id = Lenient::toInt(m_bill.value(QStringLiteral("id")));
    const std::optional<Row> row = BillHistoryStore(m_database).getBill(id);
    if (!row)
        return;
    // Read before m_bill is replaced: if this throws, the old bill and the old items stay
    // together.
    const QList<QVariantMap> items = SalesStore(m_database).getBillItems(id);
    m_bill = *row;
    m_items = items;
    rebuild();
}

// Checks the state, lets the dialog take the amount and run the store call, then reloads. The paid
// and cancelled checks are repeated here and do not rely on the button being hidden.
void BillDetailsPage::addPayment()
{
    try {
        if (isCancelled()) {
            showMessage(QStringLiteral("Cancelled bills cannot receive new payments."));
            return;
        }
        const double balance = toDouble(m_bill, "balance_amount");
        // A leftover of one paisa counts as paid, in step with paymentStatus.
        if (Money::toPaise(balance) <= 1) {
            showMessage(QStringLiteral("This bill is already fully paid."));
            return;
        }
        const qint64 id = Lenient::toInt(m_bill.value(QStringLiteral("id")));
        AddPaymentDialog dialog(
            RowValue::text(m_bill, QStringLiteral("bill_number")), toDouble(m_bill, "grand_total"),
            toDouble(m_bill, "advance_paid"), balance,
            [this, id](const QString &mode, double amount) {
                // Runs inside the dialog's save step. An exception thrown here or by the store is
                // caught there and shown, and the dialog stays open for another try.
                if (id <= 0)
                    throw StateError(QStringLiteral("Invalid bill ID."));
                CustomerPaymentStore(m_database, &m_session.customerLedgerSync())
                    .recordInvoicePayment(id, mode, amount);
            },
            this);
        QPointer<BillDetailsPage> self = this;
        if (dialog.exec() != QDialog::Accepted || !self)
            return;
        // The stored row is read back and the amounts are not adjusted here, so the page shows
        // what the database now holds.
        reloadBill();
        showMessage(QStringLiteral("Payment saved successfully."), true);
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Payment error: "), error));
    }
}

// Leaves the questions and the cancelling to SalesBillCancelFlow and turns its outcome into a
// message. The page is checked after the flow returns, because it may have been closed meanwhile.
void BillDetailsPage::cancelBill()
{
    if (isCancelled()) {
        showMessage(QStringLiteral("This bill is already cancelled."));
        return;
    }
    QPointer<BillDetailsPage> self = this;
    try {
        const QString number = RowValue::text(m_bill, QStringLiteral("bill_number")).trimmed();
        // The bill's own job card id is tried first. The store is asked by bill number only when
        // that id is missing and the number is not blank.
        const bool service =
            isServiceInvoice() ||
            (!number.isEmpty() && BillHistoryStore(m_database).serviceJobCardIdForBillNumber(number) > 0);
        const qint64 id = Lenient::toInt(m_bill.value(QStringLiteral("id")));
        const std::optional<SalesBillCancelFlow::Outcome> outcome = SalesBillCancelFlow::run(
            m_session, m_database, this, id, RowValue::text(m_bill, QStringLiteral("bill_number")), service);
        // No outcome means there is nothing to report, so the page stays as it is without a
        // message.
        if (!outcome || !self)
            return;
        // Nothing was changed, so the page reports the bill as already cancelled and skips the
        // reload.
        if (outcome->changed == 0) {
            showMessage(QStringLiteral("This bill is already cancelled."));
            return;
        }
        reloadBill();
        // The order matters: with nothing received there is no money to account for, so only the
        // kind of bill is named. Otherwise the message says whether the payment was refunded or
        // kept as an advance.
        if (outcome->nothingReceived)
            showMessage(
                service ? QStringLiteral("Service Invoice cancelled.") : QStringLiteral("Sales Bill cancelled."), true);
        else if (outcome->refunded)
            showMessage(QStringLiteral("Invoice cancelled. Customer Refund recorded."), true);
        else
            showMessage(QStringLiteral("Invoice cancelled. Payment kept as Customer Advance."), true);
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not cancel sales bill: "), error));
    }
}

// Unlike saving and sharing, printing does not refuse to start while the page is busy. It
// therefore remembers the earlier state and puts that back, so it does not end another task's
// loading view.
void BillDetailsPage::printBill()
{
    QPointer<BillDetailsPage> self = this;
    const bool wasBusy = m_busy;
    setBusy(true);
    try {
        // A print dialog service that is already set is used as it is. Otherwise the system one is
        // created on first use and kept; m_printDialog only points to it, while m_systemPrint owns
        // it.
        if (!m_printDialog) {
            m_systemPrint = std::make_unique<SystemPrintDialogService>();
            m_printDialog = m_systemPrint.get();
        }
        InvoicePrintService::printBill(m_bill, branch(), m_items, m_session, DatabaseHelper::instance(),
                                       *m_printDialog);
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Print error: "), error));
    }
    if (self)
        setBusy(wasBusy);
}

// Asks for a path first and builds the PDF only once one is chosen. Leaving the file dialog
// without a path is no error: no message appears and the busy state ends.
void BillDetailsPage::savePdf()
{
    if (m_busy)
        return;
    QPointer<BillDetailsPage> self = this;
    setBusy(true);
    try {
        // The system dialogs are created on the first save and then reused, unless others have
        // been set before.
        if (!m_fileDialogs) {
            m_systemFiles = std::make_unique<SystemFileDialogs>(this);
            m_fileDialogs = m_systemFiles.get();
        }
        const std::optional<QString> path = m_fileDialogs->saveFile(QStringLiteral("Save PDF"), suggestedFileName(),
                                                                    {{QStringLiteral("PDF"), {QStringLiteral("pdf")}}});
        if (path && self) {
            const QByteArray pdf =
                InvoicePrintService::buildPdf(m_bill, branch(), m_items, m_session, DatabaseHelper::instance());
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves an existing PDF untouched.
            QSaveFile file(*path);
            // The steps run in order and stop at the first failure. A short write counts as a
            // failure too, so a truncated PDF is not committed.
            if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
                throw StateError(file.errorString());
            showMessage(QStringLiteral("PDF saved successfully."), true);
        }
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not save PDF: "), error));
    }
    // Reached after success, after a failure and after no choice of path, so the loading view does
    // not stay up.
    if (self)
        setBusy(false);
}

// Opens a WhatsApp chat with a prepared text about the bill. It builds and attaches no PDF. The
// steps are: gather the figures, choose a phone number, then try the app link and after it the web
// link.
void BillDetailsPage::shareInvoicePdfAndText()
{
    if (m_busy)
        return;
    QPointer<BillDetailsPage> self = this;
    setBusy(true);
    try {
        QString number = RowValue::text(m_bill, QStringLiteral("bill_number")).trimmed();
        if (number.isEmpty())
            number = QStringLiteral("INVOICE");
        const double total = toDouble(m_bill, "grand_total");
        const double receivedAmount = toDouble(m_bill, "received_amount");
        // A received_amount above 0 wins; otherwise advance_paid is used. With 0 and 250 stored,
        // the message says 250 was received.
        const double received = receivedAmount > 0 ? receivedAmount : toDouble(m_bill, "advance_paid");
        const double pending = toDouble(m_bill, "balance_amount");
        QString name = RowValue::text(m_bill, QStringLiteral("customer_name")).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Customer");
        QString phone = RowValue::text(m_bill, QStringLiteral("customer_mobile")).trimmed();
        const qint64 customerId = Lenient::toInt(m_bill.value(QStringLiteral("customer_id")));
        // For a linked customer the WhatsApp number is preferred, then the customer's mobile, and
        // last the mobile stored on the bill. A bill without a customer id uses its own number
        // directly.
        if (customerId > 0) {
            // This lookup has its own handler, so a failed read costs only the better number and
            // not the whole message.
            try {
                const Row customer = CustomerStore(m_database).getCustomerPhones(customerId).value_or(Row());
                const QString whatsapp = RowValue::text(customer, QStringLiteral("whatsapp")).trimmed();
                const QString mobile = RowValue::text(customer, QStringLiteral("mobile")).trimmed();
                if (!whatsapp.isEmpty())
                    phone = whatsapp;
                else if (!mobile.isEmpty())
                    phone = mobile;
            } catch (const std::exception &) {
                // The bill's own mobile stays.
            }
        }
        const QString digits = WhatsAppNumber::digits(phone);
        // Checked on the bare digits before any link is built, so an incomplete number ends in a
        // message and nothing is launched.
        if (!WhatsAppNumber::isComplete(digits)) {
            showMessage(QStringLiteral("Valid WhatsApp / Mobile number not available for ") + name +
                        QStringLiteral("."));
        } else {
            const QString business = m_session.company().businessName();
            const QString message = WhatsAppInvoiceMessage::text(business, name, number, total, received, pending);
            if (!m_launcher) {
                m_systemLauncher = std::make_unique<DesktopUrlLauncher>();
                m_launcher = m_systemLauncher.get();
            }
            // An exception from the app link counts the same as a refusal, so the web link still
            // gets its turn. An exception from the web link goes to the outer handler.
            bool opened = false;
            try {
                opened = m_launcher->openUrl(WhatsAppInvoiceMessage::appLink(digits, message));
            } catch (const std::exception &) {
                opened = false;
            }
            if (!opened)
                opened = m_launcher->openUrl(WhatsAppInvoiceMessage::webLink(m_clickToChatHost, digits, message));
            if (!opened && self)
                showMessage(QStringLiteral("Could not open WhatsApp for ") + name + QStringLiteral("."));
        }
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not open WhatsApp: "), error));
    }
    if (self)
        setBusy(false);
}

// Only reads and shows the payments, so it is offered for cancelled bills as well.
void BillDetailsPage::showPaymentHistory()
{
    try {
        BillHistoryStore store(m_database);
        const QList<QVariantMap> rows = store.getBillPaymentHistory(Lenient::toInt(m_bill.value(QStringLiteral("id"))));
        PaymentHistoryDialog dialog(toDouble(m_bill, "advance_paid"), rows, this);
        dialog.exec();
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Payment history error: "), error));
    }
}

void BillDetailsPage::openInvoiceEditor()
{
    // Nothing opens for a cancelled bill, or while an editor is already set.
    if (isCancelled() || m_editor)
        return;
    QPointer<BillDetailsPage> self = this;
    try {
        // Authorization comes before the editor is created. A refusal ends here without a further
        // message from this page.
        if (!InvoiceEditGuard::authorize(m_session, this) || !self)
            return;
        auto *editor = new InvoiceEditorDialog(m_session, m_database, *this, this);
        // The editor is on the heap and deletes itself on close, because open() returns at once
        // and the editor outlives this call.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        m_editor = editor;
        editor->open();
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not save invoice: "), error));
    }
}

// Asks for confirmation, removes one line through the store and reloads the page. Both ids come
// from the row maps: the bill's from m_bill and the line's from the argument.
void BillDetailsPage::removeInvoiceLine(const QVariantMap &line)
{
    QPointer<BillDetailsPage> self = this;
    // The question belongs to the editor when one is open, so that it appears above the editor and
    // not behind it.
    QMessageBox confirm(QMessageBox::Question, QStringLiteral("Remove Invoice Line?"),
                        QStringLiteral("Remove ") + RowValue::text(line, QStringLiteral("product_name")) +
                            QStringLiteral(" from this invoice?"),
                        QMessageBox::NoButton, m_editor ? static_cast<QWidget *>(m_editor.data()) : this);
    confirm.setObjectName(QStringLiteral("remove-invoice-line-confirm"));
    confirm.addButton(QStringLiteral("CANCEL"), QMessageBox::RejectRole);
    QPushButton *remove = confirm.addButton(QStringLiteral("REMOVE"), QMessageBox::AcceptRole);
    confirm.exec();
    // Only a click on REMOVE goes on; CANCEL or closing the box leaves the invoice alone. The page
    // is tested first, since exec() runs its own event loop.
    if (!self || confirm.clickedButton() != remove)
        return;
    try {
        InvoiceEditStore(m_database, m_session.actor(), &m_session.customerLedgerSync())
            .removeItem(Lenient::toInt(m_bill.value(QStringLiteral("id"))),
                        Lenient::toInt(line.value(QStringLiteral("id"))));
        if (!self)
            return;
        // The rebuild shows the remaining items together with the totals read back from the
        // database.
        reloadBill();
        showMessage(QStringLiteral("Invoice line removed."), true);
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not remove line: "), error));
    }
}

} // namespace erp

#include "moc_bill_details_page.cpp"
