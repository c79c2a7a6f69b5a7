/*
 * Describes a supplier card as data: text functions paired with colours, an edit action, three
 * amounts and a footer. Nothing is drawn or read here; the functions run later, when they are
 * handed a supplier row. The line builders return an empty string when the row has nothing to say.
 */
#include "pages/supplier/supplier_card.h"

#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/crm_colors.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

// The key is captured by value because the returned function outlives this call.
CardListDescription::Text amount(const QString &key)
{
    return [key](const QVariantMap &row) { return MoneyText::screen(Lenient::toDouble(row.value(key))); };
}

} // namespace

CardListDescription SupplierCard::description()
{
    CardListDescription card;
    card.lines = {
        {CardListDescription::field(QStringLiteral("name")), CardListDescription::themed(ThemeColor::Primary), true},
        {&dueLine, CardListDescription::themed(ThemeColor::Alert)},
        {&contactLine, CardListDescription::themed(ThemeColor::TextSecondary)},
    };
    card.actions = {{Edit,
                     QStringLiteral("edit"),
                     {},
                     QStringLiteral("Edit supplier"),
                     CardListDescription::themed(ThemeColor::Primary)}};
    const QColor purple = CrmColors::tile(CrmColors::Tile::Purple);
    // The purple is looked up once, when the description is built, and the lambda returns that
    // same colour for each row.
    card.figures = {{QStringLiteral("Purchase"), amount(kPurchase), [purple](const QVariantMap &) { return purple; }},
                    {QStringLiteral("Paid"), amount(kPaid), CardListDescription::themed(ThemeColor::Success)},
                    {QStringLiteral("Due"), amount(kDue), CardListDescription::themed(ThemeColor::Error)}};
    card.figuresInRowWidth = kAmountsInRowWidth;
    card.footer = {{&previousDueLine, CardListDescription::themed(ThemeColor::Alert)}};
    return card;
}

QString SupplierCard::dueLine(const QVariantMap &supplier)
{
    const QVariant days = supplier.value(QStringLiteral("credit_days"));
    if (!Lenient::isPresent(days))
        return {};
    return QStringLiteral("Payment due: ") + Lenient::toText(days) + QStringLiteral(" days");
}

QString SupplierCard::contactLine(const QVariantMap &supplier)
{
    QStringList parts;
    for (const char *key : {"mobile", "gstin"}) {
        // The trimmed text only decides whether the part counts; the text appended is the
        // untrimmed reading. A blank GSTIN leaves the mobile alone, with no separator.
        const QString value = RowValue::trimmedText(supplier, QString::fromLatin1(key));
        if (!value.isEmpty())
            parts.append(RowValue::text(supplier, QString::fromLatin1(key)));
    }
    return parts.join(QStringLiteral("  •  "));
}

QString SupplierCard::previousDueLine(const QVariantMap &supplier)
{
    // The figure is floored at 0, so a supplier paid ahead shows no line.
    const double due = Money::roundPaise(Lenient::toDouble(supplier.value(kPreviousDue)));
    // Rounding comes before this test, so a remainder that rounds to zero gives no line.
    if (due <= 0)
        return {};
    return QStringLiteral("Previous period due: ") + MoneyText::screen(due);
}

} // namespace erp
