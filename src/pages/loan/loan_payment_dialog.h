#pragma once

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace erp {

// "Loan Payment • <loan>": one repayment of an active loan. An EMI opens with
// the instalment's suggested principal and interest; a full settlement fills
// in and locks the outstanding principal. It saves from inside: a refused
// payment keeps the dialog open as typed with the store's sentence.
class LoanPaymentDialog : public QDialog {
    Q_OBJECT

public:
    struct Payment {
        QString paymentDate;
        QString paymentType;
        double principal = 0.0;
        double interest = 0.0;
        QString paymentMode;
        QString referenceNumber;
        QString notes;
    };
    // Stores the payment (throws with the reason when refused).
    using Save = std::function<void(const Payment &payment)>;

    LoanPaymentDialog(const QVariantMap &loan, const QDateTime &now, Save save, QWidget *parent = nullptr);

    // "EMI PAYMENT" only for a loan with an EMI plan, then always
    // "PART PAYMENT" and "FULL SETTLEMENT".
    static QStringList offeredTypes(const QVariantMap &loan);

    // Principal plus interest as typed (a text that is no number is 0).
    double total() const;
    Payment payment() const;
    void setPaymentDate(const QDateTime &date);

private:
    void typeChosen();
    void refresh();
    void pickDate();
    void save();

    double m_outstanding = 0.0;
    bool m_saving = false;
    Save m_save;
    QDateTime m_date;

    QComboBox *m_type = nullptr;
    QLineEdit *m_principal = nullptr;
    QLineEdit *m_interest = nullptr;
    QLabel *m_total = nullptr;
    QComboBox *m_mode = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace erp
