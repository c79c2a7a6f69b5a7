/*
 * Maps a free-text expense category to one of four fixed bills by reducing the text to a bare key
 * and looking that key up in a keyword table. The bucket, label and tracked lookups all go through
 * entryFor, so they agree with each other for the same text. The table is built on first use and
 * stays constant, so the calls need no particular order.
 */
#include "models/accounts/monthly_requirement_expense_rules.h"

#include <QStringList>

#include <array>

namespace erp {

namespace {

struct BucketKeywords {
    MonthlyRequirementExpenseBucket bucket;
    const char *label;
    // A keyword has to be written in the form normalize produces, capitals and digits without
    // spaces; one such as "EB BILL" could not match.
    QStringList keywords;
};

// Tried in this order; no keyword belongs to two buckets.
const std::array<BucketKeywords, 4> &keywordTable()
{
    static const std::array<BucketKeywords, 4> table{{
        {MonthlyRequirementExpenseBucket::rent,
         "Rent",
         {QStringLiteral("RENT"), QStringLiteral("HOUSERENT"), QStringLiteral("OFFICERENT"),
          QStringLiteral("SHOPRENT")}},
        {MonthlyRequirementExpenseBucket::ebBill,
         "EB Bill",
         {QStringLiteral("EB"), QStringLiteral("EBBILL"), QStringLiteral("EBELECTRICITY"),
          QStringLiteral("ELECTRICITY"), QStringLiteral("ELECTRICITYBILL"), QStringLiteral("CURRENT"),
          QStringLiteral("CURRENTBILL"), QStringLiteral("TNEB"), QStringLiteral("TNEBBILL")}},
        {MonthlyRequirementExpenseBucket::mobileBill,
         "Mobile Bill",
         {QStringLiteral("MOBILE"), QStringLiteral("MOBILEBILL"), QStringLiteral("PHONE"), QStringLiteral("PHONEBILL"),
          QStringLiteral("MOBILEPHONE"), QStringLiteral("MOBILEPHONEBILL")}},
        {MonthlyRequirementExpenseBucket::internetBill,
         "Internet Bill",
         {QStringLiteral("INTERNET"), QStringLiteral("INTERNETBILL"), QStringLiteral("BROADBAND"),
          QStringLiteral("BROADBANDBILL"), QStringLiteral("WIFI"), QStringLiteral("WIFIBILL")}},
    }};
    return table;
}

// The result points into the static table and stays valid after the call; null means that no bill
// fits.
const BucketKeywords *entryFor(const QString &category)
{
    const QString key = MonthlyRequirementExpenseRules::normalize(category);
    // A category of punctuation alone, such as "--", ends up here.
    if (key.isEmpty())
        return nullptr;
    for (const BucketKeywords &entry : keywordTable()) {
        // The list compares whole entries: "E.B. Bill" becomes EBBILL and is found, "Rent 2"
        // becomes RENT2 and is not.
        if (entry.keywords.contains(key))
            return &entry;
    }
    return nullptr;
}

} // namespace

std::optional<MonthlyRequirementExpenseBucket>
MonthlyRequirementExpenseRules::bucketForCategory(const QString &category)
{
    const BucketKeywords *entry = entryFor(category);
    if (!entry)
        return std::nullopt;
    return entry->bucket;
}

std::optional<QString> MonthlyRequirementExpenseRules::requirementLabelForCategory(const QString &category)
{
    const BucketKeywords *entry = entryFor(category);
    if (!entry)
        return std::nullopt;
    return QString(QLatin1String(entry->label));
}

bool MonthlyRequirementExpenseRules::isTrackedCategory(const QString &category)
{
    return entryFor(category) != nullptr;
}

QString MonthlyRequirementExpenseRules::normalize(const QString &category)
{
    const QString upper = category.trimmed().toUpper();
    QString key;
    key.reserve(upper.size());
    for (const QChar ch : upper) {
        const char16_t code = ch.unicode();
        // Lower-case letters would fail this range test, which is why the text is upper-cased
        // first.
        if ((code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9'))
            key.append(ch);
    }
    return key;
}

} // namespace erp
