#pragma once

#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class QWidget;

namespace erp {

class PrintDialogService;

// Hands a counter bill's A5 receipt to the print dialog: the system's, or
// the one a test gives.
class EsavaiReceiptPrinter {
public:
    explicit EsavaiReceiptPrinter(QWidget *anchor);
    ~EsavaiReceiptPrinter();

    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }
    // Failures are shown on the anchor's window ("Could not print receipt: ").
    // The receipt is headed with `headOfficeTown`, the counter's place.
    void print(const QVariantMap &bill, const QList<QVariantMap> &items, const QString &headOfficeTown);

private:
    QPointer<QWidget> m_anchor;
    PrintDialogService *m_printDialog = nullptr;
    std::unique_ptr<PrintDialogService> m_system;
};

} // namespace erp
