#pragma once

#include "models/server/purchase_line_draft.h"
#include "models/server/server_document_totals.h"

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace erp {

// What the server purchase form holds when the user saves.
struct PurchaseForm {
    QString supplierText;
    QString supplierInvoiceText;
    QString dateText;
    QString branch;
    QString notes;
    QList<PurchaseLineDraft> lines;
};

// The rules of an unpaid purchase created on the company server: CGST and SGST
// on every line (never IGST), nothing paid, paid in cash, and the save's
// checks and body. Money goes in paise as on the sale form.
class ServerPurchaseRules {
public:
    static const QString
        kMissingSupplierOrLines;         // "Enter existing server Supplier ID, branch, date and at least one product."
    static const QString kBadLineValues; // "Check purchase item quantity, prices and GST."

    // The branch a new purchase starts with: the user's scope, trimmed, unless
    // it is blank or means every branch.
    static QString initialBranch(const QString &branchScope);

    static ServerLineFigures lineFigures(const PurchaseLineDraft &line);
    static ServerDocumentTotals _totals(const QList<PurchaseLineDraft> &lines);
    static nlohmann::ordered_json _linePayload(const PurchaseLineDraft &line);

    struct Prepared {
        std::optional<QString> refusal;
        nlohmann::ordered_json body;
    };
    static Prepared prepare(const PurchaseForm &form);
};

} // namespace erp
