#pragma once

#include "pages/returns/return_credit_input.h"
#include "utils/row.h"

#include <QDialog>
#include <QFuture>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

// Applies a party's unused return credit to one of its bills: choose the
// credit note, enter an amount within both the credit and the bill's due,
// and the page's callback allocates it. Amounts are integer paise.
class ReturnCreditDialog : public QDialog {
    Q_OBJECT

public:
    using ApplyCallback = std::function<QFuture<void>(const ReturnCreditInput &)>;

    // `credits` rows carry "id", "source_number" and "available_paise".
    ReturnCreditDialog(const QString &billNumber, qint64 outstandingPaise, const Rows &credits, ApplyCallback onApply,
                       QWidget *parent = nullptr);

    // Paise of an amount text with up to two decimals; none when the text is
    // not such an amount or its paise do not fit 64 bits.
    static std::optional<qint64> parseAmountPaise(const QString &text);

    bool isBusy() const { return m_busy; }
    const QString &requestKey() const { return m_requestKey; }
    const QDateTime &allocationDate() const { return m_allocationDate; }

    // Closing is refused while an allocation is on its way.
    void reject() override;

private:
    void select(int index);
    void apply();
    // The refusal of the amount, or empty when it is accepted.
    QString amountProblem() const;
    void showAmountProblem();
    void setBusy(bool busy);
    void finish(const QFuture<void> &future);
    qint64 available() const;

    qint64 m_outstandingPaise;
    Rows m_credits;
    ApplyCallback m_onApply;
    QString m_requestKey;
    QDateTime m_allocationDate;
    std::optional<qint64> m_selectedId;
    bool m_busy = false;

    QComboBox *m_creditNote = nullptr;
    QLabel *m_available = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountError = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_applyButton = nullptr;
};

} // namespace erp
