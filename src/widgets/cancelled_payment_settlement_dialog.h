#pragma once

#include "models/sales/cancelled_payment_settlement_result.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace erp {

// Asks what happens to the money paid against a document being cancelled:
// keep it as the customer's (or supplier's) advance, or record a refund. It
// writes nothing; the caller hands the answer to the cancellation. Only its
// two buttons end it; Escape counts as BACK.
class CancelledPaymentSettlementDialog : public QDialog {
    Q_OBJECT

public:
    CancelledPaymentSettlementDialog(bool customerSide, const QString &documentNumber, double amount,
                                     QWidget *parent = nullptr);

    // The answer once closed through the confirming button; none otherwise.
    const std::optional<CancelledPaymentSettlementResult> &answer() const { return m_answer; }
    CancelledPaymentSettlementResult::Settlement choice() const { return m_choice; }

    // "Received amount: ₹1500.00\nGST-00012 is being cancelled. ..."
    static QString message(bool customerSide, const QString &documentNumber, double amount);

    void reject() override;

private:
    void setChoice(CancelledPaymentSettlementResult::Settlement choice);
    void closeWithoutResult();
    void closeWithResult();
    void beginClosing(std::optional<CancelledPaymentSettlementResult> answer);
    void refresh();

    CancelledPaymentSettlementResult::Settlement m_choice = CancelledPaymentSettlementResult::Settlement::advance;
    QString m_paymentMode = QStringLiteral("Cash");
    bool m_closing = false;
    std::optional<CancelledPaymentSettlementResult> m_answer;

    QRadioButton *m_advance = nullptr;
    QRadioButton *m_refund = nullptr;
    QWidget *m_refundFields = nullptr;
    QComboBox *m_paymentModeBox = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Returns the automatic answer (advance, "Cash", "", "") at once for 0.01 or
// less. Otherwise waits 200 ms so the password dialog before it has closed,
// gives up (none) when the calling screen is no longer shown, and shows the
// dialog modally: its answer, or none when the user went BACK.
std::optional<CancelledPaymentSettlementResult>
showCancelledPaymentSettlementDialog(QWidget *context, bool customerSide, const QString &documentNumber, double amount);

} // namespace erp
