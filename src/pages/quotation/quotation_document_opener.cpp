/*
 * Turns a quotation, or the reference of a converted one, into a page pushed on the stack. The
 * constructor installs default builders for the billing, preview and navigation pages and for the
 * confirmation question, and the public methods go through these replaceable functions.
 * Conversions check the customer first and hand the caller's callback to push(), which runs it
 * with the page's result. The two open methods look up existing documents and turn exceptions into
 * messages on the owning page.
 */
#include "pages/quotation/quotation_document_opener.h"

#include "database/sales/sales_store.h"
#include "models/sales/quotation_conversion_rules.h"
#include "pages/billing/bill_preview_page.h"
#include "pages/billing/billing_page.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QMessageBox>
#include <QPushButton>

#include <exception>

namespace erp {

// The page is the QObject parent, so this object dies with it, and the lambdas capturing `this`
// live in its own members. The session and database are held by reference and must outlive it.
QuotationDocumentOpener::QuotationDocumentOpener(SessionContext &session, Database &database, PageStack *stack,
                                                 QWidget *page)
    : QObject(page), m_session(session), m_database(database), m_stack(stack), m_page(page)
{
    m_targetOpener = [this](NavigationTarget target, const QVariantMap &arguments) {
        NavigationContext context;
        context.workspaceStack = m_stack;
        context.session = &m_session;
        context.database = &m_database;
        context.arguments = arguments;
        return NavigationTargets::create(target, context);
    };
    m_billingFactory = [this](const BillingPageInputs &inputs) {
        return new BillingPage(m_session, m_database, m_stack, inputs);
    };
    m_billPreviewFactory = [this](const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch) {
        return BillPreviewPage::withSystemDialogs(m_session, m_database, bill, items, branch);
    };
    m_confirm = [](QWidget *parent, const QString &question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Convert to Invoice"), question, QMessageBox::NoButton,
                        parent);
        box.addButton(QStringLiteral("CANCEL"), QMessageBox::RejectRole);
        QPushButton *proceed = box.addButton(QStringLiteral("CONTINUE"), QMessageBox::AcceptRole);
        box.exec();
        // True for CONTINUE alone; CANCEL or dismissing the box counts as no.
        return box.clickedButton() == proceed;
    };
}

void QuotationDocumentOpener::showMessage(const QString &text)
{
    if (m_page)
        SnackBar::showMessage(m_page, text);
}

// Takes over `opened`: the stack receives it, or it is deleted here when there is no stack. A null
// page gives false as well, and deleting null does nothing.
bool QuotationDocumentOpener::push(QWidget *opened, Closed closed)
{
    if (!opened || !m_stack) {
        delete opened;
        return false;
    }
    m_stack->push(opened, [closed = std::move(closed)](const std::optional<QVariant> &result) {
        // Callers such as openInvoice() pass an empty callback, and calling an empty std::function
        // would throw.
        if (closed)
            closed(result);
    });
    return true;
}

bool QuotationDocumentOpener::convertToSale(const QVariantMap &quotation, const QList<QVariantMap> &items,
                                            Closed closed)
{
    const QVariant customer = quotation.value(QStringLiteral("customer_id"));
    if (!Lenient::isPresent(customer)) {
        showMessage(QStringLiteral("Quotation customer information is missing."));
        return false;
    }
    const double discount = Lenient::toDouble(quotation.value(QStringLiteral("discount")));
    // The limit is exclusive: 0.01 goes straight on, 0.02 asks first.
    if (discount > 0.01) {
        // The question box runs its own event loop, during which the page, and this object with
        // it, can be destroyed. The local pointer survives that, so it is tested before a member
        // is touched again.
        QPointer<QWidget> page = m_page;
        const bool proceed =
            m_confirm(m_page, QStringLiteral("This quotation has a discount of %1. Bills have no discount: "
                                             "the bill starts at the full line rates. Continue?")
                                  .arg(MoneyText::screen(discount)));
        if (!page || !proceed)
            return false;
    }
    BillingPageInputs inputs;
    // The customer is passed as an id alone; no other customer field of the quotation goes along.
    inputs.initialCustomer = QVariantMap{{QStringLiteral("customer_id"), Lenient::toInt(customer)}};
    inputs.initialItems = items;
    inputs.branch = Lenient::toText(quotation.value(QStringLiteral("branch")));
    inputs.billType = QuotationConversionRules::billType(quotation);
    inputs.quotationId = Lenient::toInt(quotation.value(QStringLiteral("id")));
    return push(m_billingFactory(inputs), std::move(closed));
}

bool QuotationDocumentOpener::convertToService(const QVariantMap &quotation, const QList<QVariantMap> &items,
                                               Closed closed)
{
    if (!Lenient::isPresent(quotation.value(QStringLiteral("customer_id")))) {
        showMessage(QStringLiteral("Quotation customer information is missing."));
        return false;
    }
    // No discount question here: the quotation and its items go straight into the prefill map.
    const QVariantMap prefill = QuotationConversionRules::jobCardPrefill(quotation, items);
    return push(m_targetOpener(NavigationTarget::NewJobCard, {{QStringLiteral("prefill"), prefill}}),
                std::move(closed));
}

void QuotationDocumentOpener::openInvoice(const QString &reference, const QString &fallbackBranch)
{
    try {
        SalesStore store(m_database);
        const std::optional<Row> bill = store.getBillByNumber(reference);
        // A bill row without an id is treated like a missing bill, since its lines are fetched by
        // that id.
        if (!bill || !Lenient::isPresent(bill->value(QStringLiteral("id")))) {
            showMessage(QStringLiteral("Invoice ") + reference + QStringLiteral(" could not be found."));
            return;
        }
        const Rows lines = store.getBillItems(Lenient::toInt(bill->value(QStringLiteral("id"))));
        QString branch = Lenient::toText(bill->value(QStringLiteral("branch")));
        // For a bill with an empty branch and an empty fallback, as the history page passes, the
        // session's default branch is used.
        if (branch.isEmpty())
            branch = fallbackBranch;
        if (branch.isEmpty())
            branch = m_session.defaultBranch();
        push(m_billPreviewFactory(*bill, lines, branch), {});
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not open invoice: "), error));
    }
}

void QuotationDocumentOpener::openService(const QString &reference)
{
    // Covers both building the page and pushing it, so a failure in either ends as a message
    // instead of leaving the click handler as an exception.
    try {
        push(m_targetOpener(NavigationTarget::ServiceJobCards, {{QStringLiteral("initialSearch"), reference}}), {});
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(error));
    }
}

} // namespace erp

#include "moc_quotation_document_opener.cpp"
