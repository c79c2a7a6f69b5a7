#pragma once

#include <QDialog>
#include <QStringList>

namespace erp {

// "Payment Saved": the receipt just stored, what was received, how, and in
// bold what the customer still owes. One button, "OK".
class CustomerPaymentSavedDialog : public QDialog {
    Q_OBJECT

public:
    CustomerPaymentSavedDialog(const QString &receiptNumber, double amount, const QString &mode, double remainingDue,
                               QWidget *parent = nullptr);

    QStringList lines() const { return m_lines; }

private:
    QStringList m_lines;
};

} // namespace erp
