/*
 * Reads and writes the company profile row, the branch rows and the monthly sales targets. Saving
 * a profile runs as a chain in one transaction: the profile row is checked and written, the head
 * office is copied from it, the listed branches are written, the unlisted ones are retired by the
 * ids the previous step kept, and the branches still active get an opening-balance row. The steps
 * share one timestamp and must keep this order, since each works on what the one before it wrote.
 * Reads use either the store's own database or a reader the caller passes in.
 */
#include "database/company/company_store.h"

#include "database/accounts/money_ledger.h"

#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/timestamp.h"

#include <QRegularExpression>

namespace erp {

namespace {

const QString kProfile = QStringLiteral("company_profile");
const QString kBranches = QStringLiteral("company_branches");
const QString kHeadOffice = QStringLiteral("Head Office");

// The address fields shared by the profile, the head office and the other branches. Each name is
// both a key of the input map and a column name, so a key added here must be a column of
// company_profile and of company_branches.
const QStringList &addressKeys()
{
    static const QStringList keys = {QStringLiteral("address_line1"), QStringLiteral("address_line2"),
                                     QStringLiteral("city"),          QStringLiteral("district"),
                                     QStringLiteral("state"),         QStringLiteral("pin_code")};
    return keys;
}

// A key that is missing or null gives an empty text. A field left out of a save is therefore
// written as empty and does not keep its stored value.
QString trimmedText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.isValid() && !value.isNull() ? value.toString().trimmed() : QString();
}

// Tests the form only: two digits, five letters, four digits, a letter, a digit 1-9 or letter, a
// Z, then a digit or letter. So "22AAAAA0000A1Z5" passes, while the same text in small letters
// does not, which is why the callers upper-case it first.
bool isValidGstin(const QString &gstin)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"));
    return pattern.match(gstin).hasMatch();
}

// A branch entry is retired only when its is_active reads as the integer 0;
// a missing or unreadable flag keeps it active.
bool entryIsRetired(const QVariantMap &entry)
{
    const QVariant value = entry.value(QStringLiteral("is_active"));
    if (!value.isValid() || value.isNull())
        return false;
    // A bool is tested by itself, so false retires the branch just as 0 does.
    if (value.metaType().id() == QMetaType::Bool)
        return !value.toBool();
    // Numbers are compared as doubles: 0 and 0.0 retire the branch, 1 and 0.5 do not.
    if (Lenient::isNumber(value))
        return value.toDouble() == 0.0;
    bool ok = false;
    // Text counts only when it parses as a whole number: "0" and " 0 " retire the branch, while
    // "", "no" and "0.0" fail to parse and keep it active.
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok && number == 0;
}

} // namespace

// An empty optional means that no row with id 1 exists yet; a row with blank fields is still
// returned. hasCompanyProfile makes the stricter test.
std::optional<Row> CompanyStore::getCompanyProfile()
{
    Database &db = m_database;
    const Rows rows = db.rawQuery(QStringLiteral("SELECT * FROM company_profile WHERE id = 1 LIMIT 1"));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.constFirst();
}

Rows CompanyStore::getCompanyBranches(bool activeOnly)
{
    Database &db = m_database;
    // The head office carries is_head_office = 1 and the others 0, so the descending order puts it
    // first. The names then sort without regard to ASCII case.
    return db.rawQuery(activeOnly ? QStringLiteral("SELECT * FROM company_branches WHERE is_active = 1 "
                                                   "ORDER BY is_head_office DESC, branch_name COLLATE NOCASE ASC")
                                  : QStringLiteral("SELECT * FROM company_branches "
                                                   "ORDER BY is_head_office DESC, branch_name COLLATE NOCASE ASC"));
}

CompanyIdentity CompanyStore::identity(const SqlReader &reader)
{
    const Rows profile = reader.rawQuery(QStringLiteral("SELECT * FROM company_profile WHERE id = 1 LIMIT 1"));
    // No filter on is_active: retired branches are part of the identity too, so a name on an old
    // document can still be looked up. With no profile row the identity gets an empty map.
    const Rows branches = reader.rawQuery(QStringLiteral("SELECT * FROM company_branches ORDER BY id"));
    return CompanyIdentity(profile.isEmpty() ? QVariantMap() : profile.constFirst(), branches);
}

// Both tables are read again on each call; a caller that needs several branches can take
// identity() once and ask that.
QString CompanyStore::shopGstin(const SqlReader &reader, const QString &branch)
{
    return identity(reader).branchGstin(branch);
}

bool CompanyStore::hasCompanyProfile()
{
    const std::optional<Row> profile = getCompanyProfile();
    if (!profile)
        return false;
    // The row alone is not enough: it needs a name that is more than blanks and the setup flag at
    // 1. saveProfileRow writes both, so this holds after a successful save.
    return !trimmedText(*profile, QStringLiteral("business_name")).isEmpty() &&
           Lenient::toInt(profile->value(QStringLiteral("setup_complete"))) == 1;
}

namespace {

// The profile's one row, saved; refused without a business name or with a
// GSTIN of the wrong form.
Row saveProfileRow(Transaction &txn, const QVariantMap &profile, const QString &now)
{
    const QString businessName = trimmedText(profile, QStringLiteral("business_name"));
    if (businessName.isEmpty())
        throw ArgumentError(QStringLiteral("Company / Business Name is required."));
    // Upper-cased before the test because the pattern takes capitals only; a GSTIN typed in small
    // letters is accepted and stored in capitals.
    const QString gstin = trimmedText(profile, QStringLiteral("gstin")).toUpper();
    if (!gstin.isEmpty() && !isValidGstin(gstin))
        throw ArgumentError(QStringLiteral("Enter a valid 15-character GSTIN or leave it blank."));

    Row profileRow{{QStringLiteral("id"), 1},
                   {QStringLiteral("business_name"), businessName},
                   {QStringLiteral("gstin"), gstin},
                   {QStringLiteral("pan"), trimmedText(profile, QStringLiteral("pan")).toUpper()},
                   {QStringLiteral("logo_path"), trimmedText(profile, QStringLiteral("logo_path"))},
                   {QStringLiteral("setup_complete"), 1},
                   {QStringLiteral("updated_at"), now}};
    for (const QString &key : addressKeys())
        profileRow.insert(key, trimmedText(profile, key));
    for (const QString &key : {QStringLiteral("contact_person"), QStringLiteral("phone"),
                               QStringLiteral("alternate_phone"), QStringLiteral("email")})
        profileRow.insert(key, trimmedText(profile, key));
    // The row is looked for first so that created_at is set only on the insert; an update leaves
    // the first date as it was.
    const bool profileExists =
        txn.scalar(QStringLiteral("SELECT COUNT(*) FROM company_profile WHERE id = 1")).toLongLong() > 0;
    if (profileExists) {
        txn.update(kProfile, profileRow, QStringLiteral("id = 1"));
    } else {
        profileRow.insert(QStringLiteral("created_at"), now);
        txn.insert(kProfile, profileRow);
    }
    // The cleaned values go back to the caller, so the head office is copied from what was stored
    // and not from the raw input.
    return profileRow;
}

// The head office always mirrors the profile.
void saveHeadOffice(Transaction &txn, const Row &profileRow, const QString &now)
{
    // Name, flags, GSTIN, phone and address are all written again on each save, so a change made
    // to the head office row by itself lasts only until the next one. The profile's phone lands in
    // contact_number.
    Row headOffice{{QStringLiteral("branch_name"), kHeadOffice},
                   {QStringLiteral("contact_number"), profileRow.value(QStringLiteral("phone"))},
                   {QStringLiteral("gstin"), profileRow.value(QStringLiteral("gstin"))},
                   {QStringLiteral("is_head_office"), 1},
                   {QStringLiteral("is_active"), 1},
                   {QStringLiteral("updated_at"), now}};
    for (const QString &key : addressKeys())
        headOffice.insert(key, profileRow.value(key));
    // Should several rows carry the flag, the one with the lowest id is used each time. No row at
    // all gives a null id and leads to the insert below.
    const QVariant headOfficeId =
        txn.scalar(QStringLiteral("SELECT id FROM company_branches WHERE is_head_office = 1 ORDER BY id LIMIT 1"));
    if (headOfficeId.isValid() && !headOfficeId.isNull()) {
        txn.update(kBranches, headOffice, QStringLiteral("id = ?"), {headOfficeId});
    } else {
        headOffice.insert(QStringLiteral("created_at"), now);
        txn.insert(kBranches, headOffice);
    }
}

// The listed branches saved (a new one made, a known one updated); the ids
// kept. A blank name or the head office's is passed over, a name twice or
// a GSTIN of the wrong form refused.
QSet<qint64> saveBranches(Transaction &txn, const Rows &branches, const QString &now)
{
    // Names are compared in lower case, so "Pune" and "pune " in one list count as the same branch
    // and the second is refused.
    QSet<QString> seenNames{QStringLiteral("head office")};
    QSet<qint64> keptIds;
    for (const QVariantMap &entry : branches) {
        const QString name = trimmedText(entry, QStringLiteral("branch_name"));
        const QString lowered = name.toLower();
        // A list read with getCompanyBranches contains the head office, so its entry may come back
        // here; saveHeadOffice has already written that row from the profile.
        if (name.isEmpty() || lowered == QLatin1String("head office"))
            continue;
        if (seenNames.contains(lowered))
            throw ArgumentError(QStringLiteral("Duplicate branch name: ") + name);
        seenNames.insert(lowered);
        const QString branchGstin = trimmedText(entry, QStringLiteral("gstin")).toUpper();
        if (!branchGstin.isEmpty() && !isValidGstin(branchGstin))
            throw ArgumentError(QStringLiteral("Enter a valid GSTIN for branch ") + name +
                                QStringLiteral(" or leave it blank."));

        Row row{{QStringLiteral("branch_name"), name},
                {QStringLiteral("contact_number"), trimmedText(entry, QStringLiteral("contact_number"))},
                {QStringLiteral("gstin"), branchGstin},
                {QStringLiteral("is_head_office"), 0},
                {QStringLiteral("is_active"), entryIsRetired(entry) ? 0 : 1},
                {QStringLiteral("updated_at"), now}};
        for (const QString &key : addressKeys())
            row.insert(key, trimmedText(entry, key));

        // An id below 1 marks a branch that has no row yet. The id given by the insert is kept, or
        // the next step would retire the branch just made.
        const qint64 id = Lenient::toInt(entry.value(QStringLiteral("id")));
        if (id < 1) {
            row.insert(QStringLiteral("created_at"), now);
            keptIds.insert(txn.insert(kBranches, row));
        } else if (txn.update(kBranches, row, QStringLiteral("id = ? AND is_head_office = 0"), {id}) > 0) {
            keptIds.insert(id);
        }
        // An unknown id, or the head office's, is dropped without a word.
    }
    return keptIds;
}

// Branches that left the list are retired, never deleted: old documents
// still name them.
void retireOtherBranches(Transaction &txn, const QSet<qint64> &keptIds, const QString &now)
{
    // Retired rows are read as well, so they are stamped again on each save. With rows 2, 3 and 4
    // and the kept ids 2 and 4, row 3 is retired; an empty list retires every branch but the head
    // office.
    const Rows others =
        txn.rawQuery(QStringLiteral("SELECT id FROM company_branches WHERE is_head_office = 0 AND id >= 1"));
    for (const Row &other : others) {
        const qint64 id = other.value(QStringLiteral("id")).toLongLong();
        if (!keptIds.contains(id)) {
            txn.update(kBranches, {{QStringLiteral("is_active"), 0}, {QStringLiteral("updated_at"), now}},
                       QStringLiteral("id = ?"), {id});
        }
    }
}

// Each active branch has its opening balances' row, of nothing at first.
void openActiveBranches(Transaction &txn, const QString &now)
{
    const Rows active = txn.rawQuery(QStringLiteral("SELECT branch_name FROM company_branches WHERE is_active = 1"));
    for (const Row &branch : active) {
        const QVariant name = branch.value(QStringLiteral("branch_name"));
        if (!name.isValid() || name.isNull() || name.toString().trimmed().isEmpty())
            continue;
        // Ignore leaves a conflicting row as it is, so a later save does not set balances already
        // entered back to 0.
        txn.insert(QStringLiteral("account_opening_balances"),
                   {{QStringLiteral("branch"), name},
                    {QStringLiteral("cash_opening"), 0},
                    {QStringLiteral("digital_opening"), 0},
                    {QStringLiteral("updated_at"), now}},
                   ConflictAlgorithm::Ignore);
    }
}

} // namespace

void CompanyStore::saveCompanyProfile(const QVariantMap &profile, const Rows &branches)
{
    Database &db = m_database;
    db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Taken once, so the rows written by one save carry the same time.
        const QString now = Timestamp::now();
        const Row profileRow = saveProfileRow(txn, profile, now);
        saveHeadOffice(txn, profileRow, now);
        // The inner call runs first: the branches are written, and the ids it returns decide which
        // rows are retired. Opening balances follow, when is_active has its final value.
        retireOtherBranches(txn, saveBranches(txn, branches, now), now);
        openActiveBranches(txn, now);
    }));
}

double CompanyStore::getDashboardSalesTarget(const QString &yearMonth, const QString &branch)
{
    Database &db = m_database;
    const QVariant target =
        db.scalar(QStringLiteral(
                      "SELECT sales_target FROM dashboard_monthly_targets WHERE year_month = ? AND branch = ? LIMIT 1"),
                  {yearMonth, branch});
    // A month without a target reads as 0.0, the same as a saved target of 0.
    if (!target.isValid() || target.isNull())
        return 0.0;
    return Lenient::toDouble(target);
}

void CompanyStore::saveDashboardSalesTarget(const QString &yearMonth, const QString &branch, double target)
{
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Replace swaps out a conflicting row, so saving a month again overwrites its target. The
        // month is stored as given and must be asked for with the same text.
        txn.insert(QStringLiteral("dashboard_monthly_targets"),
                   {{QStringLiteral("year_month"), yearMonth},
                    {QStringLiteral("branch"), branch},
                    {QStringLiteral("sales_target"), target}},
                   ConflictAlgorithm::Replace);
    }));
}

} // namespace erp
