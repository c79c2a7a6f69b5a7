/*
 * Collects a customer's sales, payments, job cards, quotations, leads and follow-ups into one
 * History. Job cards and quotations are read here by table name, while the other parts come from
 * their own stores. Opened device logins are added to the job card rows under keys that begin with
 * _credential_. The sales half is static and takes its database as an argument, so it can run
 * without this object and its sealer.
 */
#include "database/customers/customer_history_store.h"

#include "database/crm/crm_followup_store.h"
#include "database/crm/crm_lead_store.h"
#include "database/customers/customer_store.h"
#include "database/service/service_job_card_credential_store.h"
#include "models/customers/customer_history_rules.h"
#include "utils/row_value.h"

#include <QVariantList>

#include <exception>

namespace erp {

namespace {

Rows ownRows(const Rows &rows, qint64 customerId)
{
    Rows kept;
    for (const Row &row : rows) {
        // The query only preselects; sameCustomer has the last word on whether a row belongs to
        // this customer.
        if (CustomerHistoryRules::sameCustomer(row, customerId))
            kept.append(row);
    }
    return kept;
}

} // namespace

Rows CustomerHistoryStore::customerRows(const QString &table, qint64 customerId)
{
    // A file without the table gives an empty list, not a failed query.
    if (!m_database.tableExists(table))
        return {};
    // The integer and its text: a file may keep the id either way.
    return ownRows(m_database.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE customer_id IN (?, ?) ORDER BY id DESC")
                                           .arg(SqlReader::quoteIdentifier(table)),
                                       {customerId, QString::number(customerId)}),
                   customerId);
}

Rows CustomerHistoryStore::getCustomerJobCards(qint64 customerId)
{
    Rows cards = customerRows(QStringLiteral("service_job_cards"), customerId);
    ServiceJobCardCredentialStore logins(m_database, m_sealer);
    for (Row &card : cards) {
        const qint64 id = RowValue::integer(card, QStringLiteral("id"));
        // A login is looked up by the card's id, so a card without a positive id stays in the list
        // with no login fields.
        if (id <= 0)
            continue;
        // The try sits inside the loop so that one failing card does not stop the others. The load
        // comes before the first insert, so a card whose login fails to open carries the marker
        // and none of the login fields.
        try {
            const std::optional<ServiceJobCardCredential> login = logins.load(id);
            if (!login)
                continue;
            card.insert(QStringLiteral("_credential_username"), login->username);
            card.insert(QStringLiteral("_credential_password"), login->password);
            card.insert(QStringLiteral("_credential_video_encryption_password"), login->videoEncryptionPassword);
            card.insert(QStringLiteral("_credential_cctv_mobile_login_id"), login->cctvMobileLoginId);
            card.insert(QStringLiteral("_credential_cctv_mobile_login_password"), login->cctvMobileLoginPassword);
            // A Row holds variants, so the pattern's points are copied in order into a variant
            // list.
            QVariantList pattern;
            for (int point : login->pattern)
                pattern.append(point);
            card.insert(QStringLiteral("_credential_pattern"), pattern);
        } catch (const std::exception &error) {
            // Sealed on another installation or damaged: this card says so,
            // the rest of the history still shows.
            card.insert(kLoginUnavailable, true);
            qWarning("Job card %lld login details could not be opened: %s", static_cast<long long>(id), error.what());
        }
    }
    return cards;
}

Rows CustomerHistoryStore::getCustomerQuotations(qint64 customerId)
{
    return customerRows(QStringLiteral("quotations"), customerId);
}

CustomerHistoryStore::History CustomerHistoryStore::getCustomerHistory(qint64 customerId)
{
    History history;
    // The two halves fill different fields of History, so neither overwrites the other and they
    // can also be called separately on the same object.
    readSalesAndPayments(m_database, customerId, history);
    readRecords(customerId, history);
    return history;
}

void CustomerHistoryStore::readSalesAndPayments(Database &database, qint64 customerId, History &into)
{
    CustomerStore customers(database);
    // The rows from CustomerStore pass through the same ownership check as the tables read
    // directly here.
    into.sales = ownRows(customers.getCustomerBills(customerId), customerId);
    into.payments = ownRows(customers.getCustomerPayments(customerId), customerId);
}

void CustomerHistoryStore::readRecords(qint64 customerId, History &into)
{
    into.jobCards = getCustomerJobCards(customerId);
    into.quotations = getCustomerQuotations(customerId);
    into.leads = CrmLeadStore(m_database).getCustomerCrmLeads(customerId);
    into.followups = CrmFollowupStore(m_database).getCustomerCrmFollowups(customerId);
}

} // namespace erp
