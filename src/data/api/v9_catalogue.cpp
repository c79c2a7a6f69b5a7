#include "data/api/v9_catalogue.h"

namespace erp {

namespace {

using T = V9FieldType;

struct FieldRow {
    const char *key;
    const char *label;
    T type;
    bool required;
    const char *defaultText = nullptr;
    QStringList choices = {};
    const char *lookup = nullptr;
};

struct ModuleRow {
    const char *path;
    const char *title;
    const char *access;
    bool allBranchesOnly;
    bool wrapValues;
    bool editable;
    bool cancellable;
    const char *createMethod;
    QList<FieldRow> fields;
    QStringList filterKeys;
};

const QStringList kPaymentModes = {QStringLiteral("Cash"),   QStringLiteral("UPI"),    QStringLiteral("Bank"),
                                   QStringLiteral("Card"),   QStringLiteral("Cheque"), QStringLiteral("Bank Transfer"),
                                   QStringLiteral("Digital")};

QStringList list(std::initializer_list<const char *> items)
{
    QStringList texts;
    for (const char *item : items)
        texts.append(QString::fromUtf8(item));
    return texts;
}

V9Module build(const ModuleRow &row)
{
    V9Module module;
    module.path = QString::fromUtf8(row.path);
    module.title = QString::fromUtf8(row.title);
    module.accessModule = QString::fromUtf8(row.access);
    module.allBranchesOnly = row.allBranchesOnly;
    module.wrapValues = row.wrapValues;
    module.editable = row.editable;
    module.cancellable = row.cancellable;
    module.createMethod = QString::fromUtf8(row.createMethod);
    module.filterKeys = row.filterKeys;
    for (const FieldRow &f : row.fields) {
        V9Field field;
        field.key = QString::fromUtf8(f.key);
        field.label = QString::fromUtf8(f.label);
        field.type = f.type;
        field.required = f.required;
        if (f.defaultText)
            field.defaultText = QString::fromUtf8(f.defaultText);
        field.choices = f.choices;
        if (f.lookup)
            field.lookup = QString::fromUtf8(f.lookup);
        module.fields.append(field);
    }
    return module;
}

FieldRow kActive(const char *key)
{
    return {key, "Active (1 = yes, 0 = no)", T::choice, false, "1", list({"1", "0"})};
}

FieldRow paymentMode()
{
    return {"payment_mode", "Payment mode", T::choice, true, "Cash", kPaymentModes};
}

FieldRow optionalText(const char *key, const char *label)
{
    return {key, label, T::text, false};
}

FieldRow requiredText(const char *key, const char *label)
{
    return {key, label, T::text, true};
}

FieldRow requiredDate(const char *key, const char *label)
{
    return {key, label, T::date, true};
}

FieldRow amount()
{
    return {"amount", "Amount", T::positiveMoney, true};
}

FieldRow moneyZero(const char *key, const char *label, bool required = false)
{
    return {key, label, T::money, required, "0"};
}

FieldRow idOf(const char *key, const char *label, bool required, const char *lookup)
{
    return {key, label, T::id, required, nullptr, {}, lookup};
}

QList<ModuleRow> catalogueRows()
{
    const FieldRow branch = requiredText("branch", "Branch");
    const FieldRow reference = optionalText("reference_number", "Reference number");
    const FieldRow notes = optionalText("notes", "Notes");
    const FieldRow staffId = idOf("staff_id", "Staff", true, "staff");
    const FieldRow paymentDate = requiredDate("payment_date", "Payment date");
    const FieldRow customerId = idOf("customer_id", "Customer", false, "customers");
    return {
        {"suppliers",
         "Suppliers",
         "purchase",
         true,
         true,
         true,
         false,
         "POST",
         {requiredText("name", "Supplier name"), optionalText("mobile", "Mobile"), optionalText("address", "Address"),
          optionalText("email", "Email"), optionalText("gstin", "GSTIN"),
          moneyZero("opening_balance", "Opening balance"), kActive("is_active")},
         {}},
        {"purchases", "Purchase history", "purchase", false, false, false, false, "POST", {}, list({"supplier_id"})},
        {"supplier-payments",
         "Supplier Payments",
         "purchase",
         false,
         false,
         false,
         false,
         "POST",
         {idOf("supplier_id", "Supplier", true, "suppliers"),
          idOf("purchase_bill_id", "Purchase bill (optional)", false, "purchases"), branch, amount(), paymentDate,
          paymentMode(), reference, notes},
         list({"supplier_id"})},
        {"accounts/journal",
         "Accounts / Cash / Bank",
         "accounts",
         false,
         false,
         false,
         false,
         "POST",
         {branch,
          requiredDate("entry_date", "Entry date"),
          {"kind", "Transaction", T::choice, true, nullptr,
           list({"Cash to Bank", "Bank to Cash", "Cash Increase", "Cash Decrease", "Bank Increase", "Bank Decrease"})},
          amount(),
          requiredText("reason", "Reason")},
         {}},
        {"expenses",
         "Expenses",
         "accounts",
         false,
         true,
         false,
         true,
         "POST",
         {branch, requiredDate("expense_date", "Expense date"), optionalText("category", "Category"),
          optionalText("description", "Description"), amount(), paymentMode(), reference, notes},
         {}},
        {"customer-payments",
         "Customer payment history",
         "accounts",
         false,
         false,
         false,
         false,
         "POST",
         {},
         list({"customer_id"})},
        {"staff",
         "Staff Management",
         "staff",
         false,
         true,
         true,
         false,
         "POST",
         {requiredText("staff_name", "Staff name"),
          optionalText("mobile", "Mobile"),
          optionalText("role", "Role"),
          branch,
          requiredDate("join_date", "Join date"),
          moneyZero("monthly_salary", "Monthly salary"),
          {"employment_status", "Employment status", T::choice, false, "ACTIVE", list({"ACTIVE", "INACTIVE", "LEFT"})},
          {"leave_date", "Leave date (optional)", T::date, false},
          notes},
         {}},
        {"staff/attendance",
         "Attendance",
         "staff",
         false,
         false,
         false,
         false,
         "PUT",
         {staffId,
          requiredDate("attendance_date", "Attendance date"),
          {"status", "Status", T::choice, true, nullptr, list({"PRESENT", "ABSENT", "HALF DAY", "PAID LEAVE"})},
          notes},
         list({"staff_id"})},
        {"staff/payrolls",
         "Payroll",
         "staff",
         false,
         false,
         false,
         true,
         "POST",
         {staffId,
          {"salary_month", "Salary month", T::month, true},
          requiredDate("paid_date", "Paid date"),
          paymentMode(),
          notes},
         list({"staff_id"})},
        {"staff/advances",
         "Salary Advance",
         "staff",
         false,
         false,
         false,
         true,
         "POST",
         {staffId, amount(), paymentDate, paymentMode(), reference, notes},
         list({"staff_id"})},
        {"staff/site-funds",
         "Site Fund",
         "staff",
         false,
         false,
         false,
         true,
         "POST",
         {staffId, requiredText("site_name", "Site name"), optionalText("purpose", "Purpose"), amount(), paymentDate,
          paymentMode(), reference, notes},
         list({"staff_id"})},
        {"e-sevai/bills",
         "E-Sevai / Xerox",
         "e_sevai",
         false,
         false,
         false,
         false,
         "POST",
         {{"bill_type", "Bill type", T::choice, true, "ESAVAI", list({"ESAVAI", "XEROX"})},
          branch,
          customerId,
          optionalText("customer_name", "Customer name"),
          optionalText("customer_mobile", "Customer mobile"),
          requiredDate("bill_date", "Bill date"),
          moneyZero("cash_use", "Cash use (E-Sevai only)"),
          moneyZero("cash_in", "Cash in / bill total (E-Sevai only)"),
          moneyZero("received_amount", "Received amount"),
          paymentMode(),
          optionalText("remarks", "Remarks")},
         list({"customer_id"})},
        {"e-sevai/expenses",
         "E-Sevai Expenses",
         "e_sevai",
         false,
         true,
         false,
         true,
         "POST",
         {branch, requiredDate("expense_date", "Expense date"), requiredText("category", "Category"),
          optionalText("description", "Description"), amount(), paymentMode(), reference,
          optionalText("remarks", "Remarks"), optionalText("duplicate_guard_note", "Duplicate guard note")},
         {}},
        {"developer/products",
         "Developer Products",
         "developer",
         true,
         true,
         true,
         false,
         "POST",
         {requiredText("product_name", "Product name"), optionalText("category", "Category"),
          moneyZero("default_price", "Default price"), kActive("active"), notes},
         {}},
        {"developer/leads",
         "Developer Leads",
         "developer",
         true,
         true,
         true,
         false,
         "POST",
         {customerId,
          requiredText("name", "Name"),
          optionalText("mobile", "Mobile"),
          optionalText("requirement", "Requirement"),
          moneyZero("expected_value", "Expected value"),
          optionalText("lead_source", "Lead source"),
          {"priority", "Priority", T::choice, false, nullptr, list({"High", "Medium", "Low"})},
          {"temperature", "Temperature", T::choice, false, nullptr, list({"HOT", "WARM", "COLD"})},
          {"status", "Status", T::choice, false, "New",
           list({"New", "Contacted", "Qualified", "Proposal", "Negotiation", "Lost", "Follow-up"})},
          {"next_follow_up", "Next follow-up", T::date, false},
          optionalText("next_action", "Next action"),
          optionalText("lost_reason", "Lost reason"),
          notes},
         list({"customer_id"})},
        {"developer/followups",
         "Developer Follow-ups",
         "developer",
         true,
         false,
         false,
         false,
         "POST",
         {idOf("lead_id", "Lead", true, "developer/leads"),
          requiredDate("follow_up_date", "Follow-up date"),
          requiredText("note", "Note"),
          {"next_follow_up_date", "Next follow-up date", T::date, false},
          {"status", "Status", T::choice, false, "Pending", list({"Pending", "Completed"})}},
         list({"lead_id"})},
        {"developer/sales",
         "Developer Sales",
         "developer",
         true,
         false,
         false,
         false,
         "POST",
         {idOf("lead_id", "Lead (optional)", false, "developer/leads"), customerId,
          idOf("product_id", "Product", true, "developer/products"), requiredDate("sale_date", "Sale date"), amount(),
          moneyZero("received_amount", "Received amount"), paymentMode(), notes},
         list({"lead_id", "customer_id"})},
        {"developer/licenses",
         "Developer Licenses",
         "developer",
         true,
         true,
         true,
         false,
         "POST",
         {customerId,
          optionalText("customer_name", "Customer name"),
          idOf("product_id", "Product", true, "developer/products"),
          optionalText("product_name", "Product name"),
          optionalText("license_key", "License key"),
          requiredDate("activation_date", "Activation date"),
          requiredDate("expiry_date", "Expiry date"),
          {"status", "Status", T::choice, false, "ACTIVE", list({"ACTIVE", "EXPIRED", "SUSPENDED", "CANCELLED"})},
          notes},
         list({"customer_id"})},
        {"loans",
         "Loan Management",
         "loan",
         false,
         false,
         true,
         false,
         "POST",
         {requiredText("loan_name", "Loan name"),
          requiredText("lender_name", "Lender / Bank"),
          optionalText("account_number", "Account number"),
          branch,
          requiredDate("loan_date", "Loan date"),
          {"total_principal", "Total principal", T::positiveMoney, true},
          moneyZero("opening_principal_paid", "Already paid principal"),
          {"opening_paid_emi_count", "Already paid EMI count", T::wholeNumber, false, "0"},
          moneyZero("interest_rate", "Annual interest %"),
          {"interest_type", "Interest type", T::choice, true, "Reducing", list({"Reducing", "Flat"})},
          {"tenure_months", "EMI tenure (months)", T::wholeNumber, false, "0"},
          moneyZero("emi_amount", "EMI amount"),
          {"next_emi_date", "Next EMI date", T::date, false},
          {"disbursement_type", "Loan entry type", T::choice, true, "EXISTING", list({"EXISTING", "NEW_RECEIVED"})},
          moneyZero("disbursement_amount", "Received amount"),
          {"disbursement_mode", "Received to", T::choice, false, nullptr, list({"Cash", "Bank", "UPI", "Digital"})},
          notes},
         {}},
        {"loan-payments",
         "Loan Payments",
         "loan",
         false,
         false,
         false,
         true,
         "POST",
         {idOf("loan_id", "Loan", true, "loans"),
          paymentDate,
          {"payment_type", "Payment type", T::choice, true, "EMI PAYMENT",
           list({"EMI PAYMENT", "PART PAYMENT", "FULL SETTLEMENT"})},
          moneyZero("principal_amount", "Principal amount", true),
          moneyZero("interest_amount", "Interest amount", true),
          paymentMode(),
          reference,
          notes},
         list({"loan_id"})},
    };
}

QList<V9Module> buildAll(const QList<ModuleRow> &rows)
{
    QList<V9Module> modules;
    for (const ModuleRow &row : rows)
        modules.append(build(row));
    return modules;
}

} // namespace

const QList<V9Module> &V9Catalogue::v9Modules()
{
    static const QList<V9Module> modules = buildAll(catalogueRows());
    return modules;
}

const V9Module &V9Catalogue::v9CustomerLookupModule()
{
    static const V9Module module =
        build({"customers", "Customers", "customer", false, false, false, false, "POST", {}, {}});
    return module;
}

const V9Module &V9Catalogue::v9OpeningBalancesModule()
{
    static const V9Module module = build({"accounts/opening-balances",
                                          "Opening balances",
                                          "accounts",
                                          false,
                                          false,
                                          false,
                                          false,
                                          "PUT",
                                          {requiredText("branch", "Branch"),
                                           {"cash_opening", "Cash opening", T::money, true},
                                           {"digital_opening", "Bank / digital opening", T::money, true}},
                                          {}});
    return module;
}

const V9Module &V9Catalogue::v9MonthlyRequirementModule()
{
    static const V9Module module = build({"monthly-requirements",
                                          "Monthly Requirement Planner",
                                          "accounts",
                                          false,
                                          false,
                                          false,
                                          false,
                                          "PUT",
                                          {{"month_key", "Month", T::month, true},
                                           requiredText("branch", "Branch"),
                                           moneyZero("rent_amount", "Rent", true),
                                           moneyZero("eb_bill_amount", "EB bill", true),
                                           moneyZero("mobile_bill_amount", "Mobile bill", true),
                                           moneyZero("internet_bill_amount", "Internet bill", true),
                                           optionalText("notes", "Notes")},
                                          {}});
    return module;
}

const V9Module *V9Catalogue::find(const QString &path)
{
    for (const V9Module &module : v9Modules()) {
        if (module.path == path)
            return &module;
    }
    return nullptr;
}

const QStringList &V9Catalogue::paymentModes()
{
    return kPaymentModes;
}

} // namespace erp
