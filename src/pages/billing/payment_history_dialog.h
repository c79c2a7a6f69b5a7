#pragma once

#include <QDialog>
#include <QList>
#include <QVariantMap>

class QLabel;

namespace erp {

// "Payment History" of one bill: what was received without a receipt of its
// own, the total received and each receipt with its date and mode; or the
// initial received amount when the bill has no receipts.
class PaymentHistoryDialog : public QDialog {
    Q_OBJECT

public:
    PaymentHistoryDialog(double advancePaid, const QList<QVariantMap> &rows, QWidget *parent = nullptr);

    // "dd-MM-yyyy HH:mm" of an ISO date or date-time; other text unchanged.
    static QString formatDate(const QString &text);

    // Every text the dialog shows, top to bottom.
    QStringList texts() const;
};

} // namespace erp
