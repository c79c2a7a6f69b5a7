#pragma once

#include "database/accounts/expense_history_store.h"
#include "services/printing/a4_landscape_report.h"
#include "services/printing/xlsx_workbook_writer.h"
#include "utils/row.h"

namespace erp {

// The expense report as the history page hands it out: the figures and
// filter line the page shows and its shown rows, as a two-sheet workbook
// ("Category Totals", "Expense History") or an A4 landscape PDF.
class ExpenseReport {
public:
    static constexpr const char *kWorkbookName = "BRIVANE_ZURI_Expense_Report.xlsx";
    static constexpr const char *kPdfName = "BRIVANE_ZURI_Expense_Report.pdf";

    struct Content {
        QString businessName;
        QString filterLabel;
        ExpenseHistoryStore::Figures figures;
        Rows shown;
    };

    static QString title(const Content &content);
    static QList<XlsxWorkbookWriter::Sheet> sheets(const Content &content);
    static QByteArray workbook(const Content &content);
    static A4LandscapeReport::Document document(const Content &content);
    static QByteArray pdf(const Content &content);
};

} // namespace erp
