/*
 * Supplies the choices, starting texts and money checks of the job card form as stateless
 * functions. Typed money text becomes a number through amount, and the resulting estimate and
 * advance feed balance and advanceError. The two are separate: balance hides an excess advance by
 * showing 0, so the refusal has to come from advanceError.
 */
#include "models/service/service_job_card_form_rules.h"

#include "models/sales/document_number_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <cmath>

namespace erp {

// The list is built on the first call and the same object is returned by reference afterwards; the
// other list methods work the same way.
const QStringList &ServiceJobCardFormRules::categories()
{
    static const QStringList list{kCctv, kComputer, kMobile, kAppWeb};
    return list;
}

const QStringList &ServiceJobCardFormRules::jobTypes()
{
    static const QStringList list{kServiceRepair, kNewInstallation};
    return list;
}

const QStringList &ServiceJobCardFormRules::paymentModes()
{
    static const QStringList list{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank Transfer"),
                                  QStringLiteral("Card"), QStringLiteral("Cheque")};
    return list;
}

const QStringList &ServiceJobCardFormRules::warrantyStatuses()
{
    static const QStringList list{QStringLiteral("Not Checked"), QStringLiteral("Under Warranty"),
                                  QStringLiteral("Out of Warranty"), QStringLiteral("Warranty Rejected")};
    return list;
}

const QStringList &ServiceJobCardFormRules::serviceLocations()
{
    static const QStringList list{QStringLiteral("Workshop Service"), QStringLiteral("Onsite Service")};
    return list;
}

QString ServiceJobCardFormRules::formatInitialAmount(const QVariant &value)
{
    if (!Lenient::isPresent(value))
        return {};
    double number = 0.0;
    if (Lenient::isNumber(value)) {
        number = value.toDouble();
    } else {
        bool ok = false;
        // The whole trimmed text must be a number in C notation: "1499.5" is read, while "1,500"
        // fails and leaves the field empty.
        number = Lenient::toText(value).trimmed().toDouble(&ok);
        if (!ok)
            return {};
    }
    // Qt also parses "inf" and "nan" as numbers, so a successful conversion is not enough.
    if (!std::isfinite(number))
        return {};
    // A value equal to its truncated self has no fraction: 1500.0 gives "1500", 1499.5 goes on to
    // two decimals.
    if (number == std::trunc(number))
        return QString::number(number, 'f', 0);
    return MoneyText::fixed2(number);
}

QString ServiceJobCardFormRules::carriedNotes(const QVariantMap &prefill)
{
    const auto trimmed = [&prefill](const char *key) {
        return Lenient::toText(prefill.value(QLatin1String(key))).trimmed();
    };
    QStringList lines;
    if (const QString number = trimmed("quotation_number"); !number.isEmpty())
        lines.append(QStringLiteral("Quotation: ") + number);
    // The order is fixed: quotation notes come before the general notes. Equal texts are not
    // merged and would appear twice.
    for (const char *key : {"quotation_notes", "notes"}) {
        if (const QString text = trimmed(key); !text.isEmpty())
            lines.append(text);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ServiceJobCardFormRules::complaintText(const QStringList &items)
{
    QStringList kept;
    for (const QString &item : items) {
        if (const QString text = item.trimmed(); !text.isEmpty())
            kept.append(text);
    }
    return kept.join(QStringLiteral(", "));
}

// The number depends on the category alone; existing cards are not looked up, so two unsaved cards
// of one category show the same one.
QString ServiceJobCardFormRules::provisionalNumber(const QString &category)
{
    return DocumentNumberRules::jobCardPrefix(category) + QStringLiteral("001");
}

// A negative number passes through unchanged, which lets advanceError report it. Text such as
// "abc" or "inf" counts as 0.
double ServiceJobCardFormRules::amount(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

double ServiceJobCardFormRules::balance(double estimate, double advance)
{
    // Rounding the difference removes binary residue, as in 0.3 - 0.1, before the sign is tested.
    // 500 less 800 gives -300 and so returns 0.
    const double left = Money::roundPaise(estimate - advance);
    return left > 0.0 ? left : 0.0;
}

std::optional<QString> ServiceJobCardFormRules::advanceError(double estimate, double advance)
{
    if (advance < 0.0)
        return QStringLiteral("Advance cannot be negative");
    // An advance equal to the estimate is accepted, so a card may be paid in full up front.
    if (advance > estimate)
        return QStringLiteral("Advance cannot exceed Estimate Amount");
    return std::nullopt;
}

QString ServiceJobCardFormRules::rupees(double amount)
{
    return MoneyText::screen(amount);
}

} // namespace erp
