#pragma once

#include "utils/row.h"
#include <QDialog>

#include <QVariantMap>

#include <optional>

namespace erp {

// "Payment History • <loan>": every payment of one loan, cancelled ones
// included, newest first. An active payment's cancel button closes the
// dialog and hands the payment back for the guarded cancellation.
class LoanHistoryDialog : public QDialog {
    Q_OBJECT

public:
    LoanHistoryDialog(const QVariantMap &loan, const Rows &payments, QWidget *parent = nullptr);

    // The payment whose cancel button was pressed; none after CLOSE.
    std::optional<QVariantMap> paymentToCancel() const { return m_toCancel; }

private:
    std::optional<QVariantMap> m_toCancel;
};

} // namespace erp
