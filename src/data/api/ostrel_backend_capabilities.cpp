/*
 * Builds the description of what a company server can do, by one of two routes. One copies the
 * server's own capability answer field by field; the other derives the contract from the API
 * version and table count of a health answer, trying the newest contract first. The derived create
 * lists are all leading slices of one ordered list, while the update and excluded lists are
 * written out for each contract.
 */
#include "data/api/ostrel_backend_capabilities.h"

#include "data/api/ostrel_api_exception.h"
#include "models/server/ostrel_json.h"

#include <nlohmann/json.hpp>

namespace erp {

namespace {

// Latin-1 decoding is enough because the entries are plain ASCII identifiers; a word outside
// Latin-1 would come out garbled.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *word : list) {
        result.append(QString::fromLatin1(word));
    }
    return result;
}

// Everything a version-9 server creates, in the order the older contracts
// take their first entries from.
const QStringList &createList()
{
    // Built once on the first call and then shared. Older contracts cut it by count: the first 8
    // entries end at service_job_card_labour, the first 9 at service_job_card_credentials and the
    // first 13 at crm_quotation_link. An entry inserted or moved within those 13 changes what
    // older servers are said to create, so a new one belongs at the end.
    static const QStringList list = words({"customer",
                                           "product",
                                           "sales_invoice",
                                           "quotation",
                                           "purchase",
                                           "service_job_card",
                                           "service_job_card_part",
                                           "service_job_card_labour",
                                           "service_job_card_credentials",
                                           "crm_lead",
                                           "crm_followup",
                                           "crm_site_visit",
                                           "crm_quotation_link",
                                           "supplier",
                                           "supplier_payment",
                                           "expense",
                                           "account_journal",
                                           "staff",
                                           "attendance",
                                           "payroll",
                                           "salary_advance",
                                           "site_fund",
                                           "e_sevai",
                                           "developer",
                                           "loan",
                                           "loan_payment",
                                           "monthly_requirement"});
    return list;
}

} // namespace

// Makes no judgement of the numbers it reads; isValid() tells whether each of them is at least 1.
OstrelBackendCapabilities OstrelBackendCapabilities::fromJson(const nlohmann::ordered_json &answer)
{
    OstrelBackendCapabilities result;
    result.packageVersion = OstrelJson::asInt(OstrelJson::at(answer, "package_version"));
    result.baseApiVersion = OstrelJson::asInt(OstrelJson::at(answer, "base_api_version"));
    result.schemaTables = OstrelJson::asInt(OstrelJson::at(answer, "schema_tables"));
    result.create = OstrelJson::asStringList(OstrelJson::at(answer, "create"));
    result.update = OstrelJson::asStringList(OstrelJson::at(answer, "update"));
    result.jobCardScope = OstrelJson::field(answer, "job_card_scope");
    result.excluded = OstrelJson::asStringList(OstrelJson::at(answer, "excluded"));
    return result;
}

// Picks the first contract whose version and table count both fit, so the branches must stay
// ordered from high to low. API 8 with 70 tables takes the second branch. A count of 63 fails the
// first three whatever the version, so API 9 with 63 tables gets the version 6 contract, and API 6
// with 64 tables matches nothing and throws.
OstrelBackendCapabilities OstrelBackendCapabilities::fromHealth(const nlohmann::ordered_json &health)
{
    const qint64 api = OstrelJson::asInt(OstrelJson::at(health, "api_version"));
    const qint64 tables = OstrelJson::asInt(OstrelJson::at(health, "tables"));
    OstrelBackendCapabilities result;
    // The health answer has a single version, which stands for both fields. The three newer
    // contracts keep the reported numbers, so API 12 stays 12 even though it gets the version 9
    // lists.
    result.packageVersion = api;
    result.baseApiVersion = api;
    result.schemaTables = tables;
    if (api >= 9 && tables >= 64) {
        result.create = createList();
        result.update = words({"customer", "product", "service_job_card", "service_job_card_credentials", "crm_lead",
                               "crm_followup", "crm_site_visit", "supplier", "staff", "attendance", "opening_balances",
                               "developer", "loan", "monthly_requirement"});
        result.jobCardScope = QStringLiteral("All server modules with CRM and job card history");
        result.excluded = words({"offline_sync", "purchase_edit"});
    } else if (api >= 8 && tables >= 64) {
        result.create = createList().mid(0, 13);
        result.update = words({"customer", "product", "service_job_card", "service_job_card_credentials", "crm_lead",
                               "crm_followup", "crm_site_visit"});
        result.jobCardScope = QStringLiteral("Job card history with CRM leads, follow-ups and history");
        result.excluded = words({"supplier_master_api", "purchase_history_edit", "offline_sync"});
    } else if (api >= 7 && tables >= 64) {
        result.create = createList().mid(0, 9);
        result.update = words({"customer", "product", "service_job_card", "service_job_card_credentials"});
        result.jobCardScope =
            QStringLiteral("Job card history, details and changes, Parts/Labour and saved login details");
        result.excluded =
            words({"supplier_master_api", "quotation_history_edit", "purchase_history_edit", "offline_sync"});
    } else if (api >= 6 && tables == 63) {
        // The numbers are set to the contract, not to the report: a server of API 8 with 63 tables
        // is treated as version 6 throughout, so callers comparing versions do not expect the
        // newer calls.
        result.packageVersion = 6;
        result.baseApiVersion = 6;
        result.schemaTables = 63;
        result.create = createList().mid(0, 8);
        result.update = words({"customer", "product"});
        result.jobCardScope = QStringLiteral("Create + Parts/Labour only; no server job card history");
        result.excluded = words({"supplier_master_api", "quotation_history_edit", "purchase_history_edit",
                                 "job_card_history_main_edit", "offline_sync"});
    } else {
        // Thrown directly to the caller, as this method returns a plain value and not a future.
        // The exception carries no HTTP status, because the health answer itself did arrive.
        throw OstrelApiException(QStringLiteral("This company server is not one this program can work with."));
    }
    return result;
}

} // namespace erp
