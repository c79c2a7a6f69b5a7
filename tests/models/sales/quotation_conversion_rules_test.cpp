/*
 * Checks how a stored quotation row is interpreted: whether and into what it was converted, which
 * badge it shows, which bill type it leads to and what it puts into a new job card. The rules read
 * plain maps keyed by column name, so the tests supply just the keys a rule needs. The product
 * names of the lines are first joined into one project text, which then helps to choose the
 * service category and is also carried into the job card. Display of money and stored dates is
 * checked at the end.
 */
#include "models/sales/quotation_conversion_rules.h"
#include "utils/app_date.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using Rules = QuotationConversionRules;

// Holds only the two columns that the conversion state and the badge are read from.
QVariantMap quotation(const QString &status, const QString &type)
{
    return {{QStringLiteral("status"), status}, {QStringLiteral("conversion_type"), type}};
}

// The status is trimmed and lower-cased, and it decides unless it is empty or "draft"; only then
// does the conversion type count. So Draft with Invoice is in state "invoice", while Service with
// Invoice stays "service". The badge ignores the conversion type: Draft with Invoice still shows
// "Draft", as does an unknown status such as "Won".
TEST(QuotationConversionRulesTest, StateReadsStatusFirstThenConversionType)
{
    struct Case {
        const char *status;
        const char *type;
        const char *state;
        const char *badge;
    };
    const Case cases[] = {
        {"Draft", "", "draft", "Draft"},
        {"", "", "draft", "Draft"},
        {"Draft", "Invoice", "invoice", "Draft"},
        {"Draft", "Service", "service", "Draft"},
        {"  SALE ", "", "sale", "Invoice"},
        {"Sales", "Invoice", "sales", "Invoice"},
        {"Service", "Service", "service", "Service"},
        {"Won", "", "won", "Draft"},
        {"Service", "Invoice", "service", "Service"},
    };
    for (const Case &c : cases) {
        const QVariantMap row = quotation(QString::fromUtf8(c.status), QString::fromUtf8(c.type));
        EXPECT_EQ(Rules::conversionState(row), QString::fromUtf8(c.state)) << c.status << "/" << c.type;
        EXPECT_EQ(Rules::badge(row), QString::fromUtf8(c.badge)) << c.status << "/" << c.type;
        const QString state = Rules::conversionState(row);
        // The two predicates must agree with the state text. "sale", "sales" and "invoice" all
        // count as converted to an invoice, while "won" and "draft" satisfy neither predicate.
        EXPECT_EQ(Rules::isConvertedToService(row), state == QLatin1String("service"));
        EXPECT_EQ(Rules::isConvertedToInvoice(row), state == QLatin1String("sales") || state == QLatin1String("sale") ||
                                                        state == QLatin1String("invoice"));
    }
}

// Words are looked for in the notes and the line names together, and inside longer words too:
// "smartphone" leads to Mobile and "whatsapp" to App & Web Development. When several categories
// fit, a fixed order decides, so "laptop and phone repair" is Mobile and not Computer & Laptop.
TEST(QuotationConversionRulesTest, ServiceCategoryComesFromNotesAndLineNames)
{
    struct Case {
        const char *notes;
        QStringList names;
        const char *category;
    };
    const Case cases[] = {
        {"Supply of four cameras", {QStringLiteral("DVR"), QStringLiteral("Camera")}, "CCTV"},
        {"", {QStringLiteral("smartphone")}, "Mobile"},
        {"laptop and phone repair", {}, "Mobile"},
        {"Send it on whatsapp", {}, "App & Web Development"},
        {"Website redesign", {QString(), QStringLiteral("  ")}, "App & Web Development"},
        {"", {QStringLiteral("Desktop PC")}, "Computer & Laptop"},
        {"", {QStringLiteral("Mobile Cover")}, "Mobile"},
    };
    for (const Case &c : cases) {
        QList<QVariantMap> items;
        for (const QString &name : c.names)
            items.append({{QStringLiteral("product_name"), name}});
        const QVariantMap row{{QStringLiteral("notes"), QString::fromUtf8(c.notes)}};
        const QString project = Rules::productOrProject(items);
        EXPECT_EQ(Rules::serviceCategory(row, project), QString::fromUtf8(c.category)) << c.notes;
        // The prefill works from the row and the lines by itself, so it has to arrive at the same
        // category as the direct call.
        EXPECT_EQ(Rules::jobCardPrefill(row, items).value(QStringLiteral("service_category")).toString(),
                  QString::fromUtf8(c.category));
    }
}

// The id arrives as the double 9.0 and must read as the whole number 9. The row has no mobile
// number, which has to give an empty text. Names are trimmed and blank ones left out of the
// project text, yet the unnamed line still counts among the three quotation_items.
TEST(QuotationConversionRulesTest, PrefillCarriesTheQuotationAndItsLines)
{
    const QVariantMap row{{QStringLiteral("id"), 41},
                          {QStringLiteral("customer_id"), 9.0},
                          {QStringLiteral("customer_name"), QStringLiteral("Asha")},
                          {QStringLiteral("quotation_number"), QStringLiteral("QUO-00041")},
                          {QStringLiteral("grand_total"), 1250.5},
                          {QStringLiteral("notes"), QStringLiteral("Two cameras")}};
    const QList<QVariantMap> items{{{QStringLiteral("product_name"), QStringLiteral(" DVR ")}},
                                   {{QStringLiteral("product_name"), QString()}},
                                   {{QStringLiteral("product_name"), QStringLiteral("Camera")}}};
    const QVariantMap prefill = Rules::jobCardPrefill(row, items);
    EXPECT_EQ(prefill.value(QStringLiteral("customer_id")).toLongLong(), 9);
    EXPECT_EQ(prefill.value(QStringLiteral("customer_mobile")).toString(), QString());
    EXPECT_EQ(prefill.value(QStringLiteral("job_type")).toString(), QStringLiteral("New Installation"));
    EXPECT_EQ(prefill.value(QStringLiteral("product_or_project")).toString(), QStringLiteral("DVR, Camera"));
    EXPECT_EQ(prefill.value(QStringLiteral("estimate_amount")).toDouble(), 1250.5);
    EXPECT_EQ(prefill.value(QStringLiteral("quotation_number")).toString(), QStringLiteral("QUO-00041"));
    EXPECT_EQ(prefill.value(QStringLiteral("quotation_notes")).toString(), QStringLiteral("Two cameras"));
    EXPECT_EQ(prefill.value(QStringLiteral("quotation_id")).toLongLong(), 41);
    EXPECT_EQ(prefill.value(QStringLiteral("quotation_items")).toList().size(), 3);
}

// Only the exact text "WITHOUT TAX" makes a Non-GST bill; lower case, other types and null all
// give GST.
TEST(QuotationConversionRulesTest, BillTypeAndFormats)
{
    struct Case {
        QVariant gstType;
        const char *billType;
    };
    const Case cases[] = {{QStringLiteral("WITHOUT TAX"), "Non-GST"},
                          {QStringLiteral("without tax"), "GST"},
                          {QStringLiteral("IGST"), "GST"},
                          {QVariant(), "GST"}};
    for (const Case &c : cases)
        EXPECT_EQ(Rules::billType({{QStringLiteral("gst_type"), c.gstType}}), QString::fromUtf8(c.billType));

    // Amounts get two decimals and no digit grouping, and a null amount shows as zero.
    EXPECT_EQ(Rules::money(1250), QStringLiteral("₹1250.00"));
    EXPECT_EQ(Rules::money(QVariant()), QStringLiteral("₹0.00"));
    EXPECT_EQ(Rules::money(1234567.891), QStringLiteral("₹1234567.89"));
    // A stored ISO date is turned to day-first order and loses its time. Text that is not ISO is
    // shown unchanged, so an odd old value stays visible, and null shows as empty.
    EXPECT_EQ(AppDate::displayStored(QStringLiteral("2026-04-05T10:30:00")), QStringLiteral("05-04-2026"));
    EXPECT_EQ(AppDate::displayStored(QStringLiteral("2026-04-05")), QStringLiteral("05-04-2026"));
    EXPECT_EQ(AppDate::displayStored(QStringLiteral("05/04/2026")), QStringLiteral("05/04/2026"));
    EXPECT_EQ(AppDate::displayStored(QVariant()), QString());
}

} // namespace
} // namespace erp
