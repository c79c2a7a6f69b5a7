#pragma once

#include <QDialog>

class QPushButton;

namespace erp {

// "GST Invoice Saved" / "Bill Saved": the new number, the total, what was
// received and the balance. VIEW INVOICE accepts; the page runs it so that a
// click outside closes it.
class ServiceInvoiceSavedDialog : public QDialog {
    Q_OBJECT

public:
    ServiceInvoiceSavedDialog(bool gstInvoice, const QString &billNumber, double total, double received, double balance,
                              QWidget *parent = nullptr);

    QPushButton *viewButton() const { return m_view; }
    // The texts shown, title first.
    QStringList texts() const;

private:
    QPushButton *m_view = nullptr;
};

} // namespace erp
