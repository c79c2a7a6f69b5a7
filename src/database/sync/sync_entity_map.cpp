/*
 * Holds the fixed lists that describe what is synced: entities with their tables, child tables
 * with their parents, upload priorities, and reference columns with the entity they point to. Each
 * list is built on first use as a function-local static and not changed afterwards, so the
 * returned references, and the pointers from find, stay valid while the program runs. Entity names
 * tie the lists together and are compared as exact text, so a new or renamed entity needs the same
 * spelling in each list that mentions it.
 */
#include "database/sync/sync_entity_map.h"

#include <QHash>

namespace erp {

namespace {

// Joins the literal table below with the numbers from priority(), so an upload priority is written
// in one place only.
QList<SyncEntity> buildEntities()
{
    const auto list = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *name : names)
            out << QString::fromLatin1(name);
        return out;
    };
    // Has no priority field on purpose: the value is looked up when the SyncEntity is built.
    struct Entry {
        const char *name;
        const char *table;
        QStringList ignored;
        int baseline;
    };
    // The third value lists the columns to ignore: an update that changes only a product's stock
    // is no change to upload, while one that changes stock and name is. The fourth is the
    // baseline, 1 or 0. Moving a line also moves its place in trigger generation.
    const QList<Entry> entries = {
        {"esavai", "esavai_bills", {}, 0},
        {"customer", "customers", {}, 1},
        {"product", "products", list({"stock"}), 1},
        {"supplier", "suppliers", list({"credit_days"}), 1},
        {"purchase", "purchase_bills", list({"credit_days", "paid_amount", "balance_amount", "payment_mode"}), 1},
        {"job", "service_job_cards", {}, 1},
        {"sale", "bills", list({"received_amount", "balance_amount", "advance_paid", "payment_status", "payment_date"}),
         1},
        {"loan", "loans", {}, 1},
        {"payment", "customer_payments", {}, 1},
        {"supplier-payment", "supplier_payments", {}, 1},
        {"loan-payment", "loan_payments", {}, 1},
        {"monthly", "monthly_requirement_plans", {}, 1},
        {"target", "dashboard_target_sync", {}, 0},
        {"expense", "expenses", {}, 0},
        {"journal", "account_journal", {}, 0},
        {"staff", "staff_members", {}, 0},
        {"attendance", "staff_attendance", {}, 0},
        {"staff-advance", "staff_advances", list({"balance_amount", "advance_status"}), 0},
        {"payroll", "staff_payrolls", {}, 0},
        {"fund", "staff_site_funds", {}, 0},
        {"fund-entry", "staff_site_fund_expenses", {}, 0},
        {"quotation", "quotations", {}, 0},
        {"purchase-order", "purchase_orders", {}, 0},
        {"crm", "crm_leads", {}, 0},
        {"crm-status", "crm_lead_status_history", {}, 0},
        {"crm-followup", "crm_lead_followups", {}, 0},
        {"crm-visit", "crm_lead_site_visits", {}, 0},
        {"crm-conversion", "crm_lead_conversion_history", {}, 0},
        {"after", "after_service_leads", {}, 0},
        {"after-reminder", "after_service_reminders", {}, 0},
        {"after-call", "after_service_communications", {}, 0},
        {"after-conversion", "after_service_conversions", {}, 0},
    };
    QList<SyncEntity> out;
    for (const Entry &entry : entries) {
        const QString name = QString::fromLatin1(entry.name);
        // The values follow the field order of SyncEntity. Baseline and priority are both int, so
        // swapping them would still compile. priority() reads its own table and does not call
        // entities(), so the static being initialized there is not entered again.
        out.append(
            {name, QString::fromLatin1(entry.table), entry.ignored, entry.baseline, SyncEntityMap::priority(name)});
    }
    return out;
}

} // namespace

const QList<SyncEntity> &SyncEntityMap::entities()
{
    // Initialized once, on the first call, even if several threads arrive together; later calls
    // return the same list.
    static const QList<SyncEntity> entities = buildEntities();
    return entities;
}

const QList<SyncChildTable> &SyncEntityMap::childTables()
{
    // The third value is the column that holds the parent's id: a changed bill_items row with
    // bill_id 7 concerns the sale whose local id is 7. crm_lead_conversion_history stands here
    // under crm and is also the table of the entity crm-conversion, so its rows count for both.
    static const QList<SyncChildTable> children = {
        {QStringLiteral("bill_items"), QStringLiteral("sale"), QStringLiteral("bill_id")},
        {QStringLiteral("purchase_items"), QStringLiteral("purchase"), QStringLiteral("purchase_bill_id")},
        {QStringLiteral("service_job_card_parts"), QStringLiteral("job"), QStringLiteral("job_card_id")},
        {QStringLiteral("service_job_card_labour"), QStringLiteral("job"), QStringLiteral("job_card_id")},
        {QStringLiteral("staff_payroll_advance_links"), QStringLiteral("payroll"), QStringLiteral("payroll_id")},
        {QStringLiteral("quotation_items"), QStringLiteral("quotation"), QStringLiteral("quotation_id")},
        {QStringLiteral("purchase_order_items"), QStringLiteral("purchase-order"), QStringLiteral("purchase_order_id")},
        {QStringLiteral("crm_lead_conversion_history"), QStringLiteral("crm"), QStringLiteral("lead_id")},
    };
    return children;
}

// Compares names one by one and with case, so "Sale" gives nullptr. The pointer leads into the
// static list: callers must test it for nullptr and must not delete it.
const SyncEntity *SyncEntityMap::find(const QString &name)
{
    for (const SyncEntity &entity : entities()) {
        if (entity.name == name)
            return &entity;
    }
    return nullptr;
}

int SyncEntityMap::priority(const QString &name)
{
    // Records that others refer to get the lower numbers: customer 0, supplier 1 and product 2 go
    // before purchase 3, and job 4 before sale 5. Equal numbers, as for esavai and sale, leave the
    // order between the two open here.
    static const QHash<QString, int> priorities = {
        {QStringLiteral("customer"), 0},      {QStringLiteral("supplier"), 1},
        {QStringLiteral("product"), 2},       {QStringLiteral("purchase"), 3},
        {QStringLiteral("job"), 4},           {QStringLiteral("esavai"), 5},
        {QStringLiteral("sale"), 5},          {QStringLiteral("loan"), 6},
        {QStringLiteral("staff"), 7},         {QStringLiteral("attendance"), 8},
        {QStringLiteral("staff-advance"), 9}, {QStringLiteral("payroll"), 10},
        {QStringLiteral("fund-entry"), 11},   {QStringLiteral("fund"), 12},
        {QStringLiteral("quotation"), 13},    {QStringLiteral("crm"), 14},
        {QStringLiteral("after"), 15},        {QStringLiteral("after-reminder"), 16},
    };
    // A name without an entry, such as "payment" or "crm-visit", sorts after the listed ones. The
    // fallback equals the default of SyncEntity::priority, so the two should change together.
    return priorities.value(name, 17);
}

const QList<std::pair<QString, QString>> &SyncEntityMap::referenceColumns()
{
    // A list of pairs rather than a hash, because the order counts. Each column occurs once, but
    // an entity may occur several times: lead_id, converted_crm_lead_id and crm_lead_id all point
    // to crm, so a lookup from entity to column has no single answer.
    static const QList<std::pair<QString, QString>> references = [] {
        const std::pair<const char *, const char *> names[] = {
            {"customer_id", "customer"},
            {"supplier_id", "supplier"},
            {"purchase_bill_id", "purchase"},
            {"service_job_card_id", "job"},
            {"bill_id", "sale"},
            {"loan_id", "loan"},
            {"staff_id", "staff"},
            {"site_fund_id", "fund"},
            {"supplier_payment_id", "supplier-payment"},
            {"quotation_id", "quotation"},
            {"purchase_order_id", "purchase-order"},
            {"lead_id", "crm"},
            {"job_card_id", "job"},
            {"converted_crm_lead_id", "crm"},
            {"crm_lead_id", "crm"},
            {"after_service_lead_id", "after"},
            {"reminder_id", "after-reminder"},
        };
        QList<std::pair<QString, QString>> out;
        for (const auto &[column, entity] : names)
            out.append({QString::fromLatin1(column), QString::fromLatin1(entity)});
        return out;
    }();
    return references;
}

QString SyncEntityMap::triggerStem(const QString &name)
{
    // replace() works in place, so it needs a copy of the const name. "fund-entry" becomes
    // "fund_entry", which SQL accepts without quotes. No entity name contains an underscore, so
    // two names cannot end in the same stem.
    QString stem = name;
    return stem.replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace erp
