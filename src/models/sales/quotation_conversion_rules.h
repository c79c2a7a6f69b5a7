#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace erp {

// What a saved quotation became and how it is taken over into a bill or a job
// card, worked out from its `quotations` row and `quotation_items` rows.
class QuotationConversionRules {
public:
    // The trimmed, lower-cased status when it is "service", "sales", "sale"
    // or "invoice"; else "service" or "invoice" from the conversion type;
    // else the status, "draft" when empty.
    static QString conversionState(const QVariantMap &quotation);
    static bool isConvertedToInvoice(const QVariantMap &quotation);
    static bool isConvertedToService(const QVariantMap &quotation);
    // The dashboard badge reads the status alone: "Invoice", "Service" or
    // "Draft".
    static QString badge(const QVariantMap &quotation);

    // Without tax exactly when `gst_type` is "WITHOUT TAX" as written.
    static bool isWithoutTax(const QVariantMap &quotation);
    // "Non-GST" for a quotation without tax, else "GST".
    static QString billType(const QVariantMap &quotation);

    // The lines' trimmed names, empty ones left out, joined by ", ".
    static QString productOrProject(const QList<QVariantMap> &items);
    // "Mobile", "Computer & Laptop", "App & Web Development" or "CCTV" from
    // key words in the notes and the product or project text.
    static QString serviceCategory(const QVariantMap &quotation, const QString &productOrProject);
    // What the job card form is filled with.
    static QVariantMap jobCardPrefill(const QVariantMap &quotation, const QList<QVariantMap> &items);

    // "₹" and two decimals, no grouping; a missing value is 0.
    static QString money(const QVariant &value);
};

} // namespace erp
