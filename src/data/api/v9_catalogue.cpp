/*
 * Describes the modules of the server as data: their path, access rule, allowed actions, form
 * fields and filters. Compile-time tables of plain C strings hold everything, shared fields are
 * defined once and reused, and build() copies a row into the Qt types that callers use. The main
 * list and three separate modules are each built on first request and kept for the life of the
 * program, so references and pointers to them stay valid. Changing a form or module means changing
 * its table row.
 */
#include "data/api/v9_catalogue.h"

#include <cstddef>

namespace erp {

namespace {

using T = V9FieldType;

// A run of entries of the table below, as its arrays give them.
template <typename Entry> struct Entries {
    // The null pointer with a count of zero makes a default-made run empty: begin() equals end(),
    // so loops over it do nothing.
    const Entry *first = nullptr;
    std::size_t count = 0;

    // begin() and end() let a run be used directly in a range-based for loop.
    const Entry *begin() const { return first; }
    const Entry *end() const { return first + count; }
};

// Takes the count from the array's type, so adding an entry to an array needs no second change.
// The run only points at the array and does not own it, so the array must outlive it; those used
// here have static storage.
template <typename Entry, std::size_t N> constexpr Entries<Entry> all(const Entry (&entries)[N])
{
    return {entries, N};
}

using Texts = Entries<const char *>;

// Rows are filled by position, so the member order is part of every table below. A member added in
// the middle would shift the values after it; one added at the end with a default leaves the rows
// valid.
struct FieldRow {
    const char *key;
    const char *label;
    T type;
    bool required;
    // Null means that the form starts without a text, which differs from "0", a real starting
    // value.
    const char *defaultText = nullptr;
    Texts choices = {};
    // Holds the path of the module whose records supply the id, for example "suppliers" for
    // supplier_id. It is null for fields that are not ids.
    const char *lookup = nullptr;
};

// The four flags stand side by side in each row, so two swapped values would still compile. In the
// table below, no row is both editable and cancellable.
struct ModuleRow {
    const char *path;
    const char *title;
    const char *access;
    // Set for the suppliers and the developer modules, and false for the other rows.
    bool allBranchesOnly;
    bool wrapValues;
    bool editable;
    bool cancellable;
    // "POST" for nearly every row; attendance and the two separate accounts modules use "PUT".
    // List-only rows carry a method too, so an empty field list, not this text, marks a module
    // without a form.
    const char *createMethod;
    Entries<FieldRow> fields;
    Texts filterKeys;
};

// Used for the choices of the shared payment field and for paymentModes(), so a mode added here
// shows up in both.
constexpr const char *kPaymentModeNames[] = {"Cash", "UPI", "Bank", "Card", "Cheque", "Bank Transfer", "Digital"};
// The texts are the values themselves; the label made by activeFlag() explains to the user what 1
// and 0 stand for.
constexpr const char *kYesNo[] = {"1", "0"};
constexpr const char *kJournalKinds[] = {"Cash to Bank",  "Bank to Cash",  "Cash Increase",
                                         "Cash Decrease", "Bank Increase", "Bank Decrease"};
constexpr const char *kEmploymentStatuses[] = {"ACTIVE", "INACTIVE", "LEFT"};
constexpr const char *kAttendanceStatuses[] = {"PRESENT", "ABSENT", "HALF DAY", "PAID LEAVE"};
constexpr const char *kCounterBillTypes[] = {"ESAVAI", "XEROX"};
constexpr const char *kPriorities[] = {"High", "Medium", "Low"};
constexpr const char *kTemperatures[] = {"HOT", "WARM", "COLD"};
// The developer lead form starts with "New" from this list, so renaming that entry means changing
// the default there as well.
constexpr const char *kLeadStatuses[] = {"New",         "Contacted", "Qualified", "Proposal",
                                         "Negotiation", "Lost",      "Follow-up"};
constexpr const char *kFollowUpStatuses[] = {"Pending", "Completed"};
constexpr const char *kLicenseStatuses[] = {"ACTIVE", "EXPIRED", "SUSPENDED", "CANCELLED"};
constexpr const char *kInterestTypes[] = {"Reducing", "Flat"};
constexpr const char *kLoanEntryTypes[] = {"EXISTING", "NEW_RECEIVED"};
// A shorter list than the general payment modes, used only for where loan money was received.
constexpr const char *kReceivedTo[] = {"Cash", "Bank", "UPI", "Digital"};
constexpr const char *kLoanPaymentTypes[] = {"EMI PAYMENT", "PART PAYMENT", "FULL SETTLEMENT"};

// The filter arrays hold query keys, not labels, and a module refers to one of them through all().
constexpr const char *kBySupplier[] = {"supplier_id"};
constexpr const char *kByCustomer[] = {"customer_id"};
constexpr const char *kByStaff[] = {"staff_id"};
constexpr const char *kByLead[] = {"lead_id"};
// The one filter set with two keys, used by developer sales, which can be narrowed by lead or by
// customer.
constexpr const char *kByLeadAndCustomer[] = {"lead_id", "customer_id"};
constexpr const char *kByLoan[] = {"loan_id"};

// The three members left out take their defaults: no starting text, no choices and no lookup.
constexpr FieldRow optionalText(const char *key, const char *label)
{
    return {key, label, T::text, false};
}

constexpr FieldRow requiredText(const char *key, const char *label)
{
    return {key, label, T::text, true};
}

constexpr FieldRow requiredDate(const char *key, const char *label)
{
    return {key, label, T::date, true};
}

// The starting "0" is there whether or not the field is required, so a required one is already
// filled when the form opens.
constexpr FieldRow moneyZero(const char *key, const char *label, bool required = false)
{
    return {key, label, T::money, required, "0"};
}

// The null and the empty braces only hold the places of starting text and choices, so that lookup
// lands in the last member.
constexpr FieldRow idOf(const char *key, const char *label, bool required, const char *lookup)
{
    return {key, label, T::id, required, nullptr, {}, lookup};
}

// The key is a parameter because the modules differ: suppliers use "is_active" and developer
// products use "active". The field starts as "1", so a new record is active unless changed.
constexpr FieldRow activeFlag(const char *key)
{
    return {key, "Active (1 = yes, 0 = no)", T::choice, false, "1", all(kYesNo)};
}

// The fields several modules share.
constexpr FieldRow kBranch = requiredText("branch", "Branch");
constexpr FieldRow kReference = optionalText("reference_number", "Reference number");
constexpr FieldRow kNotes = optionalText("notes", "Notes");
// Required, and shared by the attendance, payroll, advance and site fund forms. A change here
// alters all four.
constexpr FieldRow kStaffId = idOf("staff_id", "Staff", true, "staff");
constexpr FieldRow kPaymentDate = requiredDate("payment_date", "Payment date");
// Not required, and its lookup path "customers" is the one lookup target absent from the main
// list; v9CustomerLookupModule() describes it.
constexpr FieldRow kCustomerId = idOf("customer_id", "Customer", false, "customers");
// Uses the positive money type and has no starting text, unlike the fields from moneyZero(), so
// the user has to enter an amount.
constexpr FieldRow kAmount = {"amount", "Amount", T::positiveMoney, true};
// Starts as "Cash", which must stay one of the listed modes for the default to be a valid choice.
constexpr FieldRow kPaymentMode = {"payment_mode", "Payment mode", T::choice, true, "Cash", all(kPaymentModeNames)};

// Each module's form, in display order.
constexpr FieldRow kSupplierFields[] = {requiredText("name", "Supplier name"),
                                        optionalText("mobile", "Mobile"),
                                        optionalText("address", "Address"),
                                        optionalText("email", "Email"),
                                        optionalText("gstin", "GSTIN"),
                                        moneyZero("opening_balance", "Opening balance"),
                                        activeFlag("is_active")};
// The purchase bill may be left out, so a payment can be recorded against the supplier alone. Its
// lookup points at the purchases module, which has no form of its own.
constexpr FieldRow kSupplierPaymentFields[] = {idOf("supplier_id", "Supplier", true, "suppliers"),
                                               idOf("purchase_bill_id", "Purchase bill (optional)", false, "purchases"),
                                               kBranch,
                                               kAmount,
                                               kPaymentDate,
                                               kPaymentMode,
                                               kReference,
                                               kNotes};
// The transaction kind has no default, so the user must choose the direction of the entry.
constexpr FieldRow kJournalFields[] = {kBranch,
                                       requiredDate("entry_date", "Entry date"),
                                       {"kind", "Transaction", T::choice, true, nullptr, all(kJournalKinds)},
                                       kAmount,
                                       requiredText("reason", "Reason")};
constexpr FieldRow kExpenseFields[] = {kBranch,
                                       requiredDate("expense_date", "Expense date"),
                                       optionalText("category", "Category"),
                                       optionalText("description", "Description"),
                                       kAmount,
                                       kPaymentMode,
                                       kReference,
                                       kNotes};
// The status starts as ACTIVE and the leave date is optional, which fits a new staff member
// without further input.
constexpr FieldRow kStaffFields[] = {
    requiredText("staff_name", "Staff name"),
    optionalText("mobile", "Mobile"),
    optionalText("role", "Role"),
    kBranch,
    requiredDate("join_date", "Join date"),
    moneyZero("monthly_salary", "Monthly salary"),
    {"employment_status", "Employment status", T::choice, false, "ACTIVE", all(kEmploymentStatuses)},
    {"leave_date", "Leave date (optional)", T::date, false},
    kNotes};
// The status is required but has no starting choice, so attendance is not taken as PRESENT by
// default.
constexpr FieldRow kAttendanceFields[] = {kStaffId,
                                          requiredDate("attendance_date", "Attendance date"),
                                          {"status", "Status", T::choice, true, nullptr, all(kAttendanceStatuses)},
                                          kNotes};
// Identifies the pay by staff member and month and has no amount field, unlike the advance and
// site fund forms.
constexpr FieldRow kPayrollFields[] = {kStaffId,
                                       {"salary_month", "Salary month", T::month, true},
                                       requiredDate("paid_date", "Paid date"),
                                       kPaymentMode,
                                       kNotes};
constexpr FieldRow kSalaryAdvanceFields[] = {kStaffId, kAmount, kPaymentDate, kPaymentMode, kReference, kNotes};
constexpr FieldRow kSiteFundFields[] = {kStaffId,
                                        requiredText("site_name", "Site name"),
                                        optionalText("purpose", "Purpose"),
                                        kAmount,
                                        kPaymentDate,
                                        kPaymentMode,
                                        kReference,
                                        kNotes};
// A customer can be given by id or as free text, and neither is required. The money fields start
// as "0", so a Xerox bill can leave the two marked for E-Sevai as they are.
constexpr FieldRow kCounterBillFields[] = {
    {"bill_type", "Bill type", T::choice, true, "ESAVAI", all(kCounterBillTypes)},
    kBranch,
    kCustomerId,
    optionalText("customer_name", "Customer name"),
    optionalText("customer_mobile", "Customer mobile"),
    requiredDate("bill_date", "Bill date"),
    moneyZero("cash_use", "Cash use (E-Sevai only)"),
    moneyZero("cash_in", "Cash in / bill total (E-Sevai only)"),
    moneyZero("received_amount", "Received amount"),
    kPaymentMode,
    optionalText("remarks", "Remarks")};
// The category is required here, while the general expense form leaves it optional.
constexpr FieldRow kCounterExpenseFields[] = {kBranch,
                                              requiredDate("expense_date", "Expense date"),
                                              requiredText("category", "Category"),
                                              optionalText("description", "Description"),
                                              kAmount,
                                              kPaymentMode,
                                              kReference,
                                              optionalText("remarks", "Remarks"),
                                              optionalText("duplicate_guard_note", "Duplicate guard note")};
constexpr FieldRow kDeveloperProductFields[] = {
    requiredText("product_name", "Product name"), optionalText("category", "Category"),
    moneyZero("default_price", "Default price"), activeFlag("active"), kNotes};
// Priority and temperature have neither a default nor a duty to choose, so a lead can be saved
// without rating it. Only the name is required.
constexpr FieldRow kDeveloperLeadFields[] = {
    kCustomerId,
    requiredText("name", "Name"),
    optionalText("mobile", "Mobile"),
    optionalText("requirement", "Requirement"),
    moneyZero("expected_value", "Expected value"),
    optionalText("lead_source", "Lead source"),
    {"priority", "Priority", T::choice, false, nullptr, all(kPriorities)},
    {"temperature", "Temperature", T::choice, false, nullptr, all(kTemperatures)},
    {"status", "Status", T::choice, false, "New", all(kLeadStatuses)},
    {"next_follow_up", "Next follow-up", T::date, false},
    optionalText("next_action", "Next action"),
    optionalText("lost_reason", "Lost reason"),
    kNotes};
// Two dates with different roles: the day of this contact is required, and the day of the next one
// is optional.
constexpr FieldRow kDeveloperFollowUpFields[] = {
    idOf("lead_id", "Lead", true, "developer/leads"),
    requiredDate("follow_up_date", "Follow-up date"),
    requiredText("note", "Note"),
    {"next_follow_up_date", "Next follow-up date", T::date, false},
    {"status", "Status", T::choice, false, "Pending", all(kFollowUpStatuses)}};
// Both the lead and the customer are optional, while product, date and amount are required. The
// received amount starts as "0", so a sale may be entered before money arrives.
constexpr FieldRow kDeveloperSaleFields[] = {idOf("lead_id", "Lead (optional)", false, "developer/leads"),
                                             kCustomerId,
                                             idOf("product_id", "Product", true, "developer/products"),
                                             requiredDate("sale_date", "Sale date"),
                                             kAmount,
                                             moneyZero("received_amount", "Received amount"),
                                             kPaymentMode,
                                             kNotes};
// Only the product is a required id; the customer may be left out, and the names of both can be
// given as text too.
constexpr FieldRow kDeveloperLicenseFields[] = {kCustomerId,
                                                optionalText("customer_name", "Customer name"),
                                                idOf("product_id", "Product", true, "developer/products"),
                                                optionalText("product_name", "Product name"),
                                                optionalText("license_key", "License key"),
                                                requiredDate("activation_date", "Activation date"),
                                                requiredDate("expiry_date", "Expiry date"),
                                                {"status", "Status", T::choice, false, "ACTIVE", all(kLicenseStatuses)},
                                                kNotes};
// The fields for principal and instalments already paid start as "0", so a new loan needs no entry
// there, while one already running can be taken over partway. Only the total principal has to be a
// positive amount.
constexpr FieldRow kLoanFields[] = {
    requiredText("loan_name", "Loan name"),
    requiredText("lender_name", "Lender / Bank"),
    optionalText("account_number", "Account number"),
    kBranch,
    requiredDate("loan_date", "Loan date"),
    {"total_principal", "Total principal", T::positiveMoney, true},
    moneyZero("opening_principal_paid", "Already paid principal"),
    {"opening_paid_emi_count", "Already paid EMI count", T::wholeNumber, false, "0"},
    moneyZero("interest_rate", "Annual interest %"),
    {"interest_type", "Interest type", T::choice, true, "Reducing", all(kInterestTypes)},
    {"tenure_months", "EMI tenure (months)", T::wholeNumber, false, "0"},
    moneyZero("emi_amount", "EMI amount"),
    {"next_emi_date", "Next EMI date", T::date, false},
    {"disbursement_type", "Loan entry type", T::choice, true, "EXISTING", all(kLoanEntryTypes)},
    moneyZero("disbursement_amount", "Received amount"),
    {"disbursement_mode", "Received to", T::choice, false, nullptr, all(kReceivedTo)},
    kNotes};
// Principal and interest are both required and both start as "0", so a payment of interest alone
// keeps a written zero for the principal.
constexpr FieldRow kLoanPaymentFields[] = {
    idOf("loan_id", "Loan", true, "loans"),
    kPaymentDate,
    {"payment_type", "Payment type", T::choice, true, "EMI PAYMENT", all(kLoanPaymentTypes)},
    moneyZero("principal_amount", "Principal amount", true),
    moneyZero("interest_amount", "Interest amount", true),
    kPaymentMode,
    kReference,
    kNotes};
// Both amounts are required and start blank, so a balance of zero has to be typed. moneyZero()
// would have filled it in unasked.
constexpr FieldRow kOpeningBalanceFields[] = {kBranch,
                                              {"cash_opening", "Cash opening", T::money, true},
                                              {"digital_opening", "Bank / digital opening", T::money, true}};
// The bills are required but start as "0", so a month without one of them needs no typing. The
// form is keyed by month and branch.
constexpr FieldRow kMonthlyRequirementFields[] = {{"month_key", "Month", T::month, true},
                                                  kBranch,
                                                  moneyZero("rent_amount", "Rent", true),
                                                  moneyZero("eb_bill_amount", "EB bill", true),
                                                  moneyZero("mobile_bill_amount", "Mobile bill", true),
                                                  moneyZero("internet_bill_amount", "Internet bill", true),
                                                  kNotes};

// A module without a form lists only; one without filters offers none.
constexpr Entries<FieldRow> kListOnly = {};
// Shared by the modules that offer no filter; texts() turns it into an empty list.
constexpr Texts kNoFilters = {};

// The catalogue in menu order: path, title, access, all branches only, wrap
// values, editable, cancellable, create method, form, filters.
constexpr ModuleRow kCatalogue[] = {
    {"suppliers", "Suppliers", "purchase", true, true, true, false, "POST", all(kSupplierFields), kNoFilters},
    {"purchases", "Purchase history", "purchase", false, false, false, false, "POST", kListOnly, all(kBySupplier)},
    {"supplier-payments", "Supplier Payments", "purchase", false, false, false, false, "POST",
     all(kSupplierPaymentFields), all(kBySupplier)},
    {"accounts/journal", "Accounts / Cash / Bank", "accounts", false, false, false, false, "POST", all(kJournalFields),
     kNoFilters},
    {"expenses", "Expenses", "accounts", false, true, false, true, "POST", all(kExpenseFields), kNoFilters},
    {"customer-payments", "Customer payment history", "accounts", false, false, false, false, "POST", kListOnly,
     all(kByCustomer)},
    {"staff", "Staff Management", "staff", false, true, true, false, "POST", all(kStaffFields), kNoFilters},
    {"staff/attendance", "Attendance", "staff", false, false, false, false, "PUT", all(kAttendanceFields),
     all(kByStaff)},
    {"staff/payrolls", "Payroll", "staff", false, false, false, true, "POST", all(kPayrollFields), all(kByStaff)},
    {"staff/advances", "Salary Advance", "staff", false, false, false, true, "POST", all(kSalaryAdvanceFields),
     all(kByStaff)},
    {"staff/site-funds", "Site Fund", "staff", false, false, false, true, "POST", all(kSiteFundFields), all(kByStaff)},
    {"e-sevai/bills", "E-Sevai / Xerox", "e_sevai", false, false, false, false, "POST", all(kCounterBillFields),
     all(kByCustomer)},
    {"e-sevai/expenses", "E-Sevai Expenses", "e_sevai", false, true, false, true, "POST", all(kCounterExpenseFields),
     kNoFilters},
    {"developer/products", "Developer Products", "developer", true, true, true, false, "POST",
     all(kDeveloperProductFields), kNoFilters},
    {"developer/leads", "Developer Leads", "developer", true, true, true, false, "POST", all(kDeveloperLeadFields),
     all(kByCustomer)},
    {"developer/followups", "Developer Follow-ups", "developer", true, false, false, false, "POST",
     all(kDeveloperFollowUpFields), all(kByLead)},
    {"developer/sales", "Developer Sales", "developer", true, false, false, false, "POST", all(kDeveloperSaleFields),
     all(kByLeadAndCustomer)},
    {"developer/licenses", "Developer Licenses", "developer", true, true, true, false, "POST",
     all(kDeveloperLicenseFields), all(kByCustomer)},
    {"loans", "Loan Management", "loan", false, false, true, false, "POST", all(kLoanFields), kNoFilters},
    {"loan-payments", "Loan Payments", "loan", false, false, false, true, "POST", all(kLoanPaymentFields),
     all(kByLoan)},
};

// Gives an empty list for an empty run, which is how fields without choices and modules without
// filters come out.
QStringList texts(Texts entries)
{
    QStringList result;
    for (const char *entry : entries)
        result.append(QString::fromUtf8(entry));
    return result;
}

// Copies every text into Qt strings, so the result holds no pointer into the row. That allows
// callers to pass a temporary row.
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
    module.filterKeys = texts(row.filterKeys);
    // Table order becomes field order, so the sequence in a form array is the sequence the user
    // sees.
    for (const FieldRow &f : row.fields) {
        V9Field field;
        field.key = QString::fromUtf8(f.key);
        field.label = QString::fromUtf8(f.label);
        field.type = f.type;
        field.required = f.required;
        // A null pointer leaves the member as V9Field initialises it and sets no text, so "no
        // default" and a given default stay distinct. The lookup below is treated the same way.
        if (f.defaultText)
            field.defaultText = QString::fromUtf8(f.defaultText);
        field.choices = texts(f.choices);
        if (f.lookup)
            field.lookup = QString::fromUtf8(f.lookup);
        module.fields.append(field);
    }
    return module;
}

// Keeps the order of the table, which is the order of the menu.
QList<V9Module> buildAll()
{
    QList<V9Module> modules;
    for (const ModuleRow &row : kCatalogue)
        modules.append(build(row));
    return modules;
}

} // namespace

// The list is built on the first call; C++ guarantees that this happens once even if several
// threads arrive together. Later calls return the same object.
const QList<V9Module> &V9Catalogue::v9Modules()
{
    static const QList<V9Module> modules = buildAll();
    return modules;
}

// Kept apart from the main list, so it appears neither there nor in find(). It has no form and no
// filters, and serves the fields whose lookup is "customers".
const V9Module &V9Catalogue::v9CustomerLookupModule()
{
    static const V9Module module =
        build({"customers", "Customers", "customer", false, false, false, false, "POST", kListOnly, kNoFilters});
    return module;
}

// Also outside the main list. Its create method is "PUT", and as neither editable nor cancellable
// is set, saving this form is the one writing action the row describes.
const V9Module &V9Catalogue::v9OpeningBalancesModule()
{
    static const V9Module module = build({"accounts/opening-balances", "Opening balances", "accounts", false, false,
                                          false, false, "PUT", all(kOpeningBalanceFields), kNoFilters});
    return module;
}

// Built like the opening balances, with "PUT" and the same access module, and likewise not found
// through find().
const V9Module &V9Catalogue::v9MonthlyRequirementModule()
{
    static const V9Module module = build({"monthly-requirements", "Monthly Requirement Planner", "accounts", false,
                                          false, false, false, "PUT", all(kMonthlyRequirementFields), kNoFilters});
    return module;
}

// Compares the whole path exactly, including case, so "staff" does not match "staff/attendance".
// The result is null for an unknown path and for the three separate modules, so callers must test
// it.
const V9Module *V9Catalogue::find(const QString &path)
{
    for (const V9Module &module : v9Modules()) {
        // The loop runs over the kept list by reference, so the address returned belongs to that
        // list and not to a copy that ends with the loop.
        if (module.path == path)
            return &module;
    }
    return nullptr;
}

// Gives the modes without going through a module, in the same order as the choices of the payment
// field, from "Cash" to "Digital".
const QStringList &V9Catalogue::paymentModes()
{
    static const QStringList modes = texts(all(kPaymentModeNames));
    return modes;
}

} // namespace erp
