/*
 * Turns a CRM lead into a quotation, a sales bill or a service job card, and opens the documents
 * that already exist for it. A conversion first checks for an existing document and for a closed
 * lead, then settles the customer, and only then pushes the document page on the nearest
 * PageStack. The page's result arrives later in a callback, which records the conversion and
 * reloads the lead list. Database errors before the push become messages on the page, while the
 * steps after a saved bill or job card only log theirs. Because dialogs and pushed pages run in
 * between, the page's existence is checked again through m_guard.
 */
#include "pages/crm/crm_lead_conversions.h"

#include "database/crm/crm_conversion_history_store.h"
#include "database/crm/crm_lead_store.h"
#include "database/customers/customer_entry_store.h"
#include "database/customers/customer_store.h"
#include "database/sales/sales_store.h"
#include "database/service/service_job_card_store.h"
#include "models/crm/crm_lead_action_rules.h"
#include "pages/billing/bill_preview_page.h"
#include "pages/billing/billing_page.h"
#include "pages/billing/billing_page_inputs.h"
#include "pages/crm/crm_customer_from_lead_dialog.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/quotation/quotation_page.h"
#include "pages/quotation/quotation_page_inputs.h"
#include "pages/quotation/quotation_preview_page.h"
#include "pages/services/service_job_card_management_page.h"
#include "pages/services/service_job_card_page.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"

#include <QDebug>

#include <memory>

namespace erp {

namespace {

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// Copies store rows into the list type the preview and billing pages take, keeping their order.
QList<QVariantMap> listOf(const Rows &rows)
{
    QList<QVariantMap> list;
    for (const Row &row : rows)
        list.append(row);
    return list;
}

} // namespace

// The page is held twice: the reference for calls, and the QPointer because it turns null when the
// page is destroyed, which a reference cannot show.
CrmLeadConversions::CrmLeadConversions(CrmLeadPage &page, SessionContext &session, Database &database)
    : m_page(page), m_guard(&page), m_session(session), m_database(database)
{}

// Walks up from the page's parent and stops at the first PageStack, so with nested stacks the
// inner one wins. The result is null when the page sits in none, and callers test for that before
// they create a page.
PageStack *CrmLeadConversions::stack() const
{
    // The workspace's own navigator is the page's nearest stack.
    for (QWidget *widget = m_page.parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *found = qobject_cast<PageStack *>(widget))
            return found;
    }
    return nullptr;
}

std::optional<Row> CrmLeadConversions::lockingRow(qint64 leadId)
{
    return CrmLeadStore::activeLeadLock(m_database, leadId);
}

// A returned customer has an id and also proves that the lead has one, since a lead without an id
// stops here. Callers rely on this when they dereference their own optional id. Store errors from
// the lock and customer lookups pass through to the caller's catch.
std::optional<Customer> CrmLeadConversions::customerForDocument(const QVariantMap &lead, const QString &type)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    const bool sale = type == QLatin1String("Sales Bill");
    // The lock comes before the Won/Lost test: a converted lead should lead to its document rather
    // than end at the general message about closed leads.
    if (const std::optional<Row> lock = id ? lockingRow(*id) : std::nullopt) {
        const QString reference = textOf(*lock, "reference_number");
        // The lead's own kind of document opens; the other kind refuses.
        if (textOf(*lock, "conversion_type") == type) {
            if (sale)
                openSalesBillReference(reference);
            else
                openJobCardWorkspace(reference);
        } else {
            // Asking for a Sales Bill when job card 7 holds the lead gives "This lead is already
            // linked to Service Job Card 7. Cancel it before creating a Sales Bill."
            m_page.showMessage((sale ? QStringLiteral("This lead is already linked to Service Job Card ")
                                     : QStringLiteral("This lead is already linked to Sales Bill ")) +
                                   reference + QStringLiteral(". Cancel it before creating a ") + type +
                                   QLatin1Char('.'),
                               true);
        }
        return std::nullopt;
    }
    if (!id)
        return std::nullopt;
    // The status is read again from the database, because the map passed in is only as fresh as
    // the caller's last load. The comparison below is exact, so another spelling or case does not
    // count as closed.
    QString status;
    try {
        status = textOf(CrmLeadStore(m_database).getCrmLead(*id), "status");
    } catch (const std::exception &error) {
        // A lead deleted meanwhile: nothing to convert.
        qWarning() << "CRM lead read failed:" << error.what();
        return std::nullopt;
    }
    if (status == QLatin1String("Won") || status == QLatin1String("Lost")) {
        m_page.showMessage(QStringLiteral("This lead is Won/Lost. Open its linked Invoice or Service Job Card."), true);
        return std::nullopt;
    }
    // This may open a dialog, and the page can be gone by the time it returns, hence the check
    // after it.
    std::optional<Customer> customer = findOrCreateCustomerForLead(lead);
    if (!customer || !customer->id || pageGone())
        return std::nullopt;
    return customer;
}

// Hands the store the customer_id alone, together with the session's clock. A lead without an id
// is left as it is.
void CrmLeadConversions::linkCustomer(const QVariantMap &lead, qint64 customerId)
{
    if (const std::optional<qint64> id = CrmLeadActionRules::idOf(lead))
        CrmLeadStore(m_database, [this] {
            return m_session.now();
        }).updateCrmLead(*id, {{QStringLiteral("customer_id"), customerId}});
}

// Tries three sources in order and stops at the first that gives a customer. A match by mobile or
// a customer from the dialog is written to the lead at once, so the link stays even if the
// document page is later closed without saving.
std::optional<Customer> CrmLeadConversions::findOrCreateCustomerForLead(const QVariantMap &lead)
{
    const QVariant customerId = lead.value(QStringLiteral("customer_id"));
    // An id that no longer finds a customer is not an error; the search goes on with the mobile
    // number.
    if (Lenient::isInteger(customerId)) {
        if (std::optional<Customer> customer = CustomerStore(m_database).getCustomer(Lenient::toInt(customerId)))
            return customer;
    }
    // Read through the mobile indexes: the newest customer with the key.
    const QString mobile = textOf(lead, "mobile").trimmed();
    if (!mobile.isEmpty()) {
        const QList<Customer> same = CustomerEntryStore::findByMobileKey(m_database, mobile);
        // A last match without an id cannot be linked, so the dialog is asked instead.
        if (!same.isEmpty() && same.last().id) {
            linkCustomer(lead, *same.last().id);
            return same.last();
        }
    }
    std::optional<Customer> created = CrmCustomerFromLeadDialog::ask(m_database, lead, m_page.window());
    // The customer is returned even when the page has gone and no link was written, so callers
    // check pageGone themselves.
    if (created && created->id && !pageGone())
        linkCustomer(lead, *created->id);
    return created;
}

// Opens the linked quotation if there is an active one, otherwise starts a new one for the lead's
// customer. Unlike the other two conversions it does not use customerForDocument: a locked lead is
// refused here without opening its document, and by status only Lost is refused. A lead without an
// id skips the first two checks and reaches the quotation page with no lead attached.
void CrmLeadConversions::convertToQuotation(const QVariantMap &lead)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    std::optional<Customer> customer;
    try {
        // Comes before the lock test, so a lead that already has a bill or job card can still show
        // its active quotation.
        if (id && CrmConversionHistoryStore(m_database).getActiveCrmLinkedQuotation(*id)) {
            openCrmQuotation(lead);
            return;
        }
        if (id && lockingRow(*id)) {
            m_page.showMessage(
                QStringLiteral("This lead is already linked to an active Sales Bill or Service Job Card."), true);
            return;
        }
        if (textOf(lead, "status") == QLatin1String("Lost")) {
            m_page.showMessage(QStringLiteral("A Lost lead cannot be converted to Quotation."), true);
            return;
        }
        customer = findOrCreateCustomerForLead(lead);
    } catch (const std::exception &error) {
        m_page.showMessage(ScreenFailure::text(error), true);
        return;
    }
    // Looked up after the customer dialog, together with the page check, so nothing is created for
    // a page that has gone.
    PageStack *pages = stack();
    if (!customer || !customer->id || pageGone() || !pages)
        return;
    QuotationPageInputs inputs;
    inputs.customer = customer;
    inputs.returnSavedQuotation = true;
    inputs.crmLeadId = id;
    auto *quotationPage = new QuotationPage(m_session, m_database, pages, inputs);
    QPointer<CrmLeadPage> guard = m_guard;
    pages->push(quotationPage, [this, guard, id](const std::optional<QVariant> &result) {
        // A page closed without saving gives no result or an empty map, and then there is nothing
        // to record or reload.
        if (!result || !result->canConvert<QVariantMap>() || result->toMap().isEmpty())
            return;
        const QString number = textOf(result->toMap(), "quotation_number").trimmed();
        // The save has linked the lead in its own transaction; this finds it
        // done, as the bill and job card saves leave theirs.
        QString failure;
        if (id) {
            try {
                CrmConversionHistoryStore(m_database, [this] {
                    return m_session.now();
                }).recordQuotationConversion(*id, number);
            } catch (const std::exception &error) {
                failure = ScreenFailure::text(error);
            }
        }
        if (!guard)
            return;
        // The list is reloaded on failure too, since the lead may have changed with the save.
        m_page.loadLeads();
        if (!failure.isEmpty()) {
            m_page.showMessage(QStringLiteral("Quotation ") + number +
                                   QStringLiteral(" saved, but the CRM lead could not be updated: ") + failure,
                               true);
            return;
        }
        m_page.showMessage(number.isEmpty() ? QStringLiteral("Quotation saved. CRM status changed to Quotation Sent.")
                                            : QStringLiteral("Quotation ") + number +
                                                  QStringLiteral(" saved. CRM status changed to Quotation Sent."));
    });
}

// Looks the quotation up afresh instead of trusting the lead map. No quotation, one without a
// usable id and a page outside any stack all end in the same message.
void CrmLeadConversions::openCrmQuotation(const QVariantMap &lead)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    if (!id)
        return;
    try {
        const std::optional<Row> quotation = CrmConversionHistoryStore(m_database).getActiveCrmLinkedQuotation(*id);
        const std::optional<qint64> quotationId = quotation ? CrmLeadActionRules::idOf(*quotation) : std::nullopt;
        PageStack *pages = stack();
        if (!quotationId || !pages) {
            m_page.showMessage(QStringLiteral("The quotation linked to this CRM lead was not found."), true);
            return;
        }
        const QList<QVariantMap> items = listOf(SalesStore(m_database).getQuotationItems(*quotationId));
        // Captured by value, so the callback can test for the page before it touches any member of
        // this object.
        QPointer<CrmLeadPage> guard = m_guard;
        pages->push(QuotationPreviewPage::withSystemDialogs(m_session, m_database, pages, *quotation, items, true),
                    [this, guard](const std::optional<QVariant> &) {
                        if (guard)
                            m_page.loadLeads();
                    });
    } catch (const std::exception &error) {
        m_page.showMessage(ScreenFailure::text(error), true);
    }
}

// Opens the billing page filled with the lead's customer and, when there is an active quotation,
// with its items and branch.
void CrmLeadConversions::convertToSalesBill(const QVariantMap &lead)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    BillingPageInputs inputs;
    try {
        std::optional<Row> quotation =
            id ? CrmConversionHistoryStore(m_database).getActiveCrmLinkedQuotation(*id) : std::nullopt;
        const std::optional<Customer> customer = customerForDocument(lead, QStringLiteral("Sales Bill"));
        if (!customer)
            return;
        // Runs only when the first lookup found nothing, and picks up a quotation linked while the
        // customer was being settled. The id can be dereferenced because customerForDocument gave
        // a customer.
        if (!quotation)
            quotation = CrmConversionHistoryStore(m_database).getActiveCrmLinkedQuotation(*id);
        if (quotation) {
            inputs.quotationId = CrmLeadActionRules::idOf(*quotation);
            inputs.branch = textOf(*quotation, "branch");
            if (inputs.quotationId)
                inputs.initialItems = listOf(SalesStore(m_database).getQuotationItems(*inputs.quotationId));
        }
        // Reached with an empty branch when there is no quotation or when the quotation has none
        // of its own.
        if (inputs.branch.isEmpty())
            inputs.branch = m_session.defaultBranch();
        inputs.initialCustomer = QVariantMap{{QStringLiteral("customer_id"), *customer->id},
                                             {QStringLiteral("customer_name"), customer->name},
                                             {QStringLiteral("customer_mobile"), customer->mobile},
                                             {QStringLiteral("customer_address"), customer->address}};
        inputs.billType = QStringLiteral("GST");
        inputs.crmLeadId = id;
    } catch (const std::exception &error) {
        m_page.showMessage(ScreenFailure::text(error), true);
        return;
    }
    PageStack *pages = stack();
    if (!pages)
        return;
    pages->push(new BillingPage(m_session, m_database, pages, inputs),
                [this, id](const std::optional<QVariant> &result) {
                    if (!result || result->toMap().isEmpty())
                        return;
                    afterDocument(*id, QStringLiteral("Sales Bill"), textOf(result->toMap(), "bill_number"),
                                  QStringLiteral("Sales"));
                });
}

// Works like the sales bill, but customer, quotation and items are merged by jobCardPrefill into
// one map for the page. The quotation is looked up once, before the customer is settled.
void CrmLeadConversions::convertToServiceJobCard(const QVariantMap &lead)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    QVariantMap prefill;
    try {
        const std::optional<Row> quotation =
            id ? CrmConversionHistoryStore(m_database).getActiveCrmLinkedQuotation(*id) : std::nullopt;
        const std::optional<Customer> customer = customerForDocument(lead, QStringLiteral("Service Job Card"));
        if (!customer)
            return;
        const std::optional<qint64> quotationId = quotation ? CrmLeadActionRules::idOf(*quotation) : std::nullopt;
        const Rows items = quotationId ? SalesStore(m_database).getQuotationItems(*quotationId) : Rows();
        QVariantList itemList;
        for (const Row &item : items)
            itemList.append(item);
        prefill = CrmLeadActionRules::jobCardPrefill(lead, *customer, quotation, itemList);
    } catch (const std::exception &error) {
        m_page.showMessage(ScreenFailure::text(error), true);
        return;
    }
    PageStack *pages = stack();
    if (!pages)
        return;
    // The page reports every save; the last one counts once it closes.
    auto saved = std::make_shared<QVariantMap>();
    auto *jobCardPage = new ServiceJobCardPage(m_session, m_database, pages, prefill,
                                               [saved](const QVariantMap &jobCard) { *saved = jobCard; });
    pages->push(jobCardPage, [this, id, saved](const std::optional<QVariant> &) {
        if (!CrmLeadActionRules::idOf(*saved))
            return;
        afterDocument(*id, QStringLiteral("Service Job Card"), textOf(*saved, "job_card_number"),
                      QStringLiteral("Service"));
    });
}

// Runs the three follow-up writes of a saved bill or job card. They are made whether or not the
// page still exists; only the reload needs it.
void CrmLeadConversions::afterDocument(qint64 leadId, const QString &type, const QString &number,
                                       const QString &quotationStatus)
{
    // The save has recorded the conversion in its own transaction; these
    // steps find it done and only fill what an older save left out.
    const auto attempt = [](const char *step, const std::function<void()> &write) {
        try {
            write();
        } catch (const std::exception &error) {
            qWarning() << "CRM conversion step failed:" << step << error.what();
        }
    };
    CrmConversionHistoryStore store(m_database, [this] { return m_session.now(); });
    attempt("record",
            [&] { store.recordConversion(leadId, type, type + QStringLiteral(" created from CRM lead."), number); });
    attempt("quotation", [&] { store.updateCrmLinkedQuotationStatus(leadId, quotationStatus, number); });
    attempt("won", [&] { store.markCrmLeadWonAfterConversion(leadId, type, number); });
    if (!pageGone())
        m_page.loadLeads();
}

// Ends quietly for a blank number, but reports a number that finds no bill. The preview gets the
// bill's own branch, or the session's default when the bill has none.
void CrmLeadConversions::openSalesBillReference(const QString &number)
{
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty())
        return;
    try {
        const std::optional<Row> bill = SalesStore(m_database).getBillByNumber(trimmed);
        if (!bill) {
            m_page.showMessage(QStringLiteral("Invoice ") + trimmed + QStringLiteral(" was not found."), true);
            return;
        }
        const std::optional<qint64> billId = CrmLeadActionRules::idOf(*bill);
        PageStack *pages = stack();
        if (!billId || !pages)
            return;
        const QList<QVariantMap> items = listOf(SalesStore(m_database).getBillItems(*billId));
        QString branch = textOf(*bill, "branch");
        if (!Lenient::isPresent(bill->value(QStringLiteral("branch"))))
            branch = m_session.defaultBranch();
        pages->push(BillPreviewPage::withSystemDialogs(m_session, m_database, *bill, items, branch));
    } catch (const std::exception &error) {
        m_page.showMessage(
            ScreenFailure::text(QStringLiteral("Could not open invoice ") + trimmed + QStringLiteral(": "), error),
            true);
    }
}

// Goes from job card number to card id, then to the active invoice, and leaves the opening to
// openSalesBillReference. An unknown card ends quietly; a card without an invoice gives a plain
// message, not an error.
void CrmLeadConversions::openInvoiceForJob(const QString &jobCardNumber)
{
    try {
        const std::optional<Row> card = ServiceJobCardStore(m_database).getServiceJobCardByNumber(jobCardNumber);
        const std::optional<qint64> cardId = card ? CrmLeadActionRules::idOf(*card) : std::nullopt;
        if (!cardId)
            return;
        const std::optional<Row> invoice = ServiceJobCardStore(m_database).getActiveServiceJobCardInvoice(*cardId);
        if (!invoice) {
            m_page.showMessage(QStringLiteral("No active invoice is linked to this Job Card yet."));
            return;
        }
        openSalesBillReference(textOf(*invoice, "bill_number"));
    } catch (const std::exception &error) {
        m_page.showMessage(ScreenFailure::text(error), true);
    }
}

// Unlike a blank invoice number, a blank reference is reported to the user.
void CrmLeadConversions::openJobCardWorkspace(const QString &reference)
{
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty()) {
        m_page.showMessage(QStringLiteral("Service Job Card reference is not available."), true);
        return;
    }
    if (PageStack *pages = stack())
        pages->push(
            new ServiceJobCardManagementPage(m_session, m_database, pages, reference, m_session.syncController()));
}

} // namespace erp
