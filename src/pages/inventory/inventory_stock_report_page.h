#pragma once

#include "database/products/inventory_report_store.h"
#include "pages/inventory/inventory_report_frame.h"
#include "services/printing/stock_report_pdf.h"

class QToolButton;

namespace erp {

class Database;
class PrintDialogService;
class SessionContext;
class ShareService;

// "Product / Item Stock Report": every visible product with its stock,
// minimum, purchase price and values, narrowed by a search and a stock
// filter; six cards over all products; the shown rows as an A4 landscape
// PDF, printed or handed to the share service as
// "BRIVANE_ZURI_Stock_Report.pdf".
class InventoryStockReportPage : public InventoryReportFrame {
    Q_OBJECT

public:
    InventoryStockReportPage(SessionContext &session, Database &database, QWidget *parent = nullptr);
    ~InventoryStockReportPage() override;

    void loadReport() override;
    void applyFilter() override;
    void printPdf();
    void savePdf();

    // Tests hand doubles of the system dialogs; none uses the system's own.
    void setPrintDialog(PrintDialogService *dialog) { m_printDialog = dialog; }
    void setShareService(ShareService *share) { m_share = share; }

    // The PDF of the shown rows as it is printed and saved.
    QByteArray buildPdf() const;

private:
    InventoryReportQuery query() const;
    StockReportPdf::Content pdfContent() const;
    void updateActions();

    SessionContext &m_session;
    InventoryReportStore m_store;
    InventoryReportTotals m_all;
    qint64 m_shown = 0;
    QToolButton *m_save = nullptr;
    QToolButton *m_print = nullptr;
    PrintDialogService *m_printDialog = nullptr;
    ShareService *m_share = nullptr;
};

} // namespace erp
