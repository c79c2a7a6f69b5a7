#pragma once

#include "database/sqlite/database.h"
#include "models/customers/customer.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

class CrmLeadPage;
class PageStack;
class SessionContext;

// A lead becoming a quotation, a sales bill or a service job card: the
// checks, the lead's customer, the document page opened on the workspace's
// stack and what is recorded when it comes back saved; and the opening of
// the documents a conversion refers to.
class CrmLeadConversions {
public:
    CrmLeadConversions(CrmLeadPage &page, SessionContext &session, Database &database);

    void convertToQuotation(const QVariantMap &lead);
    void convertToSalesBill(const QVariantMap &lead);
    void convertToServiceJobCard(const QVariantMap &lead);

    // The customer of the lead's id, else the newest with the lead's mobile
    // key (linked to the lead), else the one the create dialog gives.
    std::optional<Customer> findOrCreateCustomerForLead(const QVariantMap &lead);

    void openCrmQuotation(const QVariantMap &lead);
    void openSalesBillReference(const QString &number);
    void openInvoiceForJob(const QString &jobCardNumber);
    void openJobCardWorkspace(const QString &reference);

private:
    PageStack *stack() const;
    bool pageGone() const { return m_guard.isNull(); }
    std::optional<Row> lockingRow(qint64 leadId);
    // The checks before a bill or job card ("Sales Bill" / "Service Job
    // Card"): a locked lead opens its document or refuses, a closed lead
    // refuses; then the lead's customer. None when the conversion stops.
    std::optional<Customer> customerForDocument(const QVariantMap &lead, const QString &type);
    void linkCustomer(const QVariantMap &lead, qint64 customerId);
    void afterDocument(qint64 leadId, const QString &type, const QString &number, const QString &quotationStatus);

    CrmLeadPage &m_page;
    QPointer<CrmLeadPage> m_guard;
    SessionContext &m_session;
    Database &m_database;
};

} // namespace erp
