/*
 * Reduces a typed mobile and name to comparable keys, then validates, matches and suggests
 * customers by them. Validation, duplicate matching and suggestions share mobileKey, so a number
 * compares alike with or without its prefix, blanks or hyphens. The functions hold no state beyond
 * compiled patterns and can be called in any order.
 */
#include "models/customers/customer_entry_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace erp {

namespace {

const QString kInvalidMobile = QStringLiteral("Enter a 10-digit Indian mobile number (optional +91).");

const QRegularExpression &phonePattern()
{
    // The Unicode option widens \s to blanks such as the no-break space that pasted numbers carry;
    // [0-9] still takes ASCII digits only.
    static const QRegularExpression pattern(QStringLiteral(R"(^\+?[0-9\s().-]+$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &phoneOnlyNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[0-9\s+().-]+$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &validKeyPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[6-9][0-9]{9}$"));
    return pattern;
}

} // namespace

QString CustomerEntryRules::mobileKey(const QString &mobile)
{
    QString digits;
    digits.reserve(mobile.size());
    for (const QChar c : mobile) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    // The exact length guards each prefix: "+91 98765 43210" has 12 digits and becomes
    // "9876543210", while the 10-digit "9123456780" keeps its leading 91. Other lengths pass
    // through unchanged, so a key is not proof of a valid number.
    if (digits.size() == 14 && digits.startsWith(QLatin1String("0091")))
        return digits.mid(4);
    if (digits.size() == 12 && digits.startsWith(QLatin1String("91")))
        return digits.mid(2);
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('0')))
        return digits.mid(1);
    return digits;
}

QList<Customer> CustomerEntryRules::mobileMatches(const QList<Customer> &customers, const QString &mobile)
{
    QList<Customer> matches;
    const QString key = mobileKey(mobile);
    // Without this return, a blank mobile would match every customer stored without one.
    if (key.isEmpty())
        return matches;
    for (const Customer &customer : customers) {
        if (mobileKey(customer.mobile) == key)
            matches.append(customer);
    }
    return matches;
}

QString CustomerEntryRules::cleanName(const QString &name)
{
    return name.simplified();
}

QString CustomerEntryRules::nameKey(const QString &name)
{
    return cleanName(name).toLower();
}

bool CustomerEntryRules::looksLikePhoneNumber(const QString &text)
{
    return phonePattern().match(text).hasMatch();
}

std::optional<QString> CustomerEntryRules::mobileError(const QString &mobile)
{
    const QString trimmed = mobile.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Enter the customer mobile number.");
    // Must run before the key check: mobileKey drops letters, so "98765abc43210" would otherwise
    // pass as ten digits.
    if (!looksLikePhoneNumber(trimmed))
        return kInvalidMobile;
    if (!validKeyPattern().match(mobileKey(trimmed)).hasMatch())
        return kInvalidMobile;
    return std::nullopt;
}

std::optional<QString> CustomerEntryRules::nameError(const QString &name)
{
    if (cleanName(name).isEmpty())
        return QStringLiteral("Enter the customer name.");
    if (phoneOnlyNamePattern().match(name.trimmed()).hasMatch())
        return QStringLiteral("Enter a name here; use the mobile field for the number.");
    return std::nullopt;
}

QList<Customer> CustomerEntryRules::suggestions(const QList<Customer> &customers, const QString &query)
{
    const QString q = nameKey(query);
    if (q.size() < 2)
        return {};
    // The digit search needs two digits of its own, because an empty digitKey is contained in
    // every mobile. The query "98765 4" becomes "987654" and finds a mobile stored as "+91 98765
    // 43210".
    const QString digitKey = looksLikePhoneNumber(q) ? mobileKey(q) : QString();
    const bool byDigits = digitKey.size() >= 2;

    struct Candidate {
        QString key;
        bool leading;
        Customer customer;
    };
    QList<Candidate> found;
    for (const Customer &customer : customers) {
        const QString key = nameKey(customer.name);
        const bool matches = key.contains(q) || customer.gst.toLower().contains(q) ||
                             (byDigits && mobileKey(customer.mobile).contains(digitKey));
        if (matches)
            found.append({key, key.startsWith(q), customer});
    }
    // Stable, so customers with equal name keys stay in the order they were given.
    std::stable_sort(found.begin(), found.end(), [](const Candidate &a, const Candidate &b) {
        if (a.leading != b.leading)
            return a.leading;
        return a.key < b.key;
    });
    QList<Customer> result;
    result.reserve(found.size());
    for (const Candidate &candidate : found)
        result.append(candidate.customer);
    return result;
}

} // namespace erp
