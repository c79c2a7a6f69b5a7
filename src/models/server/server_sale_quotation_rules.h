#pragma once

#include "models/server/line_draft.h"
#include "models/server/server_document_totals.h"

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace erp {

// What the server sale or quotation form holds when the user saves.
struct SaleQuotationForm {
    bool quotation = false;
    // The chosen server customer, none until one is picked.
    std::optional<nlohmann::ordered_json> customer;
    QString branch;
    QString dateText;
    QString billType = QStringLiteral("GST");
    QString gstType = QStringLiteral("CGST + SGST");
    QString paymentMode = QStringLiteral("Cash");
    QString receivedText = QStringLiteral("0");
    QList<LineDraft> lines;
};

// The rules of a sale or quotation created on the company server: GST per
// line, the document's totals, the save's checks and the body it sends. Money
// goes in paise: each line's figures are rounded, and the document's are the
// sums of its lines.
class ServerSaleQuotationRules {
public:
    static const QString kNoCustomerOrLines;  // "Select customer, branch, date and at least one product."
    static const QString kHsnRequired;        // "GST Sales requires HSN/SAC on every selected product."
    static const QString kBadLineValues;      // "Check product quantity, rate and GST values."
    static const QString kReceivedOutOfRange; // "Received amount must be between 0 and invoice total."

    static const QStringList kBillTypes;    // "GST", "NON-GST"
    static const QStringList kGstTypes;     // "CGST + SGST", "IGST"
    static const QStringList kPaymentModes; // "Cash", "UPI", "Bank", "Card"

    // A quotation always charges GST; a sale when its bill type is "GST".
    static bool gstApplies(bool quotation, const QString &billType);
    static GstSplit split(bool quotation, const QString &billType, const QString &gstType);
    // The GST type the place of supply gives for a server customer record
    // (its "gst"), sold from the shop of this GSTIN.
    static QString gstTypeFor(const QString &shopGstin, const nlohmann::ordered_json &customer);

    static ServerLineFigures lineFigures(const LineDraft &line, GstSplit split);
    static ServerDocumentTotals _totals(const QList<LineDraft> &lines, GstSplit split);
    static nlohmann::ordered_json _linePayload(const LineDraft &line, bool quotation, GstSplit split);

    // The save: the refusal to show, or the body to send.
    struct Prepared {
        std::optional<QString> refusal;
        nlohmann::ordered_json body;
    };
    static Prepared prepare(const SaleQuotationForm &form);

    // The text of a choice as sent: a value outside the list falls back to its first entry.
    static QString choice(const QString &value, const QStringList &choices);
};

} // namespace erp
