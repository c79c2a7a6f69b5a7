/*
 * Reads a quotation's row to tell what it was converted to, and prepares the values for taking it
 * over. conversionState settles the status against the conversion type, and both isConverted
 * checks rest on its answer, while badge looks at the status by itself. jobCardPrefill joins the
 * item names first, because the service category is guessed from that text together with the
 * notes.
 */
#include "models/sales/quotation_conversion_rules.h"

#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/money_text.h"

namespace erp {

namespace {

// Trimming and lower-casing here lets the callers compare with plain lower-case words.
QString lowered(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QString::fromLatin1(key))).trimmed().toLower();
}

bool isSaleWord(const QString &state)
{
    return state == QLatin1String("sales") || state == QLatin1String("sale") || state == QLatin1String("invoice");
}

} // namespace

QString QuotationConversionRules::conversionState(const QVariantMap &quotation)
{
    const QString status = lowered(quotation, "status");
    // A status that names a conversion wins over the conversion type and is returned as stored, so
    // "sales" stays "sales" and is not turned into "invoice".
    if (status == QLatin1String("service") || isSaleWord(status))
        return status;
    const QString type = lowered(quotation, "conversion_type");
    if (type == QLatin1String("service"))
        return type;
    // Here the sale words do become one: status "draft" with type "sale" gives "invoice".
    if (isSaleWord(type))
        return QStringLiteral("invoice");
    return status.isEmpty() ? QStringLiteral("draft") : status;
}

bool QuotationConversionRules::isConvertedToInvoice(const QVariantMap &quotation)
{
    // Tests all the sale words, since conversionState may answer "sale" or "sales" as well as
    // "invoice".
    return isSaleWord(conversionState(quotation));
}

bool QuotationConversionRules::isConvertedToService(const QVariantMap &quotation)
{
    return conversionState(quotation) == QLatin1String("service");
}

QString QuotationConversionRules::badge(const QVariantMap &quotation)
{
    const QString status = lowered(quotation, "status");
    if (isSaleWord(status))
        return QStringLiteral("Invoice");
    if (status == QLatin1String("service"))
        return QStringLiteral("Service");
    // Every other status lands here, even when the conversion type names an invoice; such a row
    // has the badge "Draft" while isConvertedToInvoice is true.
    return QStringLiteral("Draft");
}

bool QuotationConversionRules::isWithoutTax(const QVariantMap &quotation)
{
    return Lenient::toText(quotation.value(QStringLiteral("gst_type"))) == QLatin1String("WITHOUT TAX");
}

QString QuotationConversionRules::billType(const QVariantMap &quotation)
{
    return isWithoutTax(quotation) ? QStringLiteral("Non-GST") : QStringLiteral("GST");
}

QString QuotationConversionRules::productOrProject(const QList<QVariantMap> &items)
{
    QStringList names;
    for (const QVariantMap &item : items) {
        const QString name = Lenient::toText(item.value(QStringLiteral("product_name"))).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

QString QuotationConversionRules::serviceCategory(const QVariantMap &quotation, const QString &productOrProject)
{
    // The space keeps the last word of the notes from running into the first product name and
    // forming a false key word.
    const QString text =
        (Lenient::toText(quotation.value(QStringLiteral("notes"))) + QLatin1Char(' ') + productOrProject).toLower();
    // Words match anywhere in the text, so "smartphone" is found by "phone". The text is
    // lower-cased, so the words must be given in lower case.
    const auto any = [&text](std::initializer_list<const char *> words) {
        for (const char *word : words) {
            if (text.contains(QLatin1String(word)))
                return true;
        }
        return false;
    };
    // The order of the groups decides when several match: "mobile app" is "Mobile", because this
    // test comes before the one for "app".
    if (any({"mobile", "phone"}))
        return QStringLiteral("Mobile");
    if (any({"computer", "laptop", "desktop"}))
        return QStringLiteral("Computer & Laptop");
    if (any({"app", "web"}))
        return QStringLiteral("App & Web Development");
    return QStringLiteral("CCTV");
}

QVariantMap QuotationConversionRules::jobCardPrefill(const QVariantMap &quotation, const QList<QVariantMap> &items)
{
    const QString project = productOrProject(items);
    const QVariant id = quotation.value(QStringLiteral("id"));
    QVariantList lines;
    // Each row is wrapped as one map element, so the list keeps the items separate and in their
    // order.
    for (const QVariantMap &item : items)
        lines.append(QVariantMap(item));
    // The estimate is passed on as stored, without conversion. A missing quotation id becomes a
    // null value rather than a number that could be taken for a real id.
    return {
        {QStringLiteral("customer_id"), Lenient::toInt(quotation.value(QStringLiteral("customer_id")))},
        {QStringLiteral("customer_name"), Lenient::toText(quotation.value(QStringLiteral("customer_name")))},
        {QStringLiteral("customer_mobile"), Lenient::toText(quotation.value(QStringLiteral("customer_mobile")))},
        {QStringLiteral("service_category"), serviceCategory(quotation, project)},
        {QStringLiteral("job_type"), QStringLiteral("New Installation")},
        {QStringLiteral("product_or_project"), project},
        {QStringLiteral("estimate_amount"), quotation.value(QStringLiteral("grand_total"))},
        {QStringLiteral("quotation_number"), Lenient::toText(quotation.value(QStringLiteral("quotation_number")))},
        {QStringLiteral("quotation_notes"), Lenient::toText(quotation.value(QStringLiteral("notes")))},
        {QStringLiteral("quotation_id"), Lenient::isPresent(id) ? QVariant(Lenient::toInt(id)) : QVariant()},
        {QStringLiteral("quotation_items"), lines},
    };
}

QString QuotationConversionRules::money(const QVariant &value)
{
    return MoneyText::screen(value);
}

} // namespace erp
