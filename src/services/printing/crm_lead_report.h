#pragma once

#include "services/printing/a4_landscape_report.h"
#include "services/printing/xlsx_workbook_writer.h"
#include "utils/row.h"

namespace erp {

// The CRM lead report: the 17-column "CRM Leads" workbook and the A4
// landscape PDF of the leads that pass the workspace's filters.
class CrmLeadReport {
public:
    static QString workbookName(const QString &priorityFilter);
    static QString pdfName(const QString &priorityFilter);

    // Heading row, then one row per lead.
    static QList<XlsxWorkbookWriter::SheetRow> sheetRows(const Rows &leads);
    static QByteArray workbook(const Rows &leads);
    static A4LandscapeReport::Table pdfTable(const Rows &leads, const QString &businessName,
                                             const QString &priorityFilter, const QString &statusFilter);
};

} // namespace erp
