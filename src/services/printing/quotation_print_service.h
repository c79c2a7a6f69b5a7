#pragma once

#include "services/printing/quotation_layout.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

namespace erp {

class CompanyIdentity;
class Database;
class PrintDialogService;

// Turns a saved quotation (a `quotations` row and its `quotation_items`
// rows) into its A4 PDF and prints it. The company profile and active
// branches are read fresh for every document.
class QuotationPrintService {
public:
    // Every text the quotation prints.
    static QuotationLayout::Document document(const QVariantMap &quotation, const QList<QVariantMap> &items,
                                              const CompanyIdentity &company);
    // The company as stored now.
    static CompanyIdentity loadCompany(Database &database);
    static QByteArray buildPdf(const QVariantMap &quotation, const QList<QVariantMap> &items, Database &database);
    // The print dialog's job, named after the quotation number.
    static void print(const QVariantMap &quotation, const QList<QVariantMap> &items, Database &database,
                      PrintDialogService &printDialog);
    // "<number>.pdf", "QUOTATION.pdf" without a number.
    static QString suggestedFileName(const QVariantMap &quotation);
    static QString jobName(const QVariantMap &quotation);
};

} // namespace erp
