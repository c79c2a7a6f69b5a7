#pragma once

#include <QDialog>
#include <QVariantMap>

class QFormLayout;

namespace erp {

// The details sheet of one ledger row: its particulars as the heading, then
// date, reference, payment mode, payment reference, bill type, debit,
// credit, running balance and a bill's due, each line only where the row has
// it, and a closing note for bills and receipts. No actions.
class CustomerLedgerDetailsDialog : public QDialog {
    Q_OBJECT

public:
    explicit CustomerLedgerDetailsDialog(const QVariantMap &row, QWidget *parent = nullptr);

    // The label and value lines in order, as "<label>: <value>".
    QStringList lines() const { return m_lines; }

private:
    void addLine(const QString &label, const QString &value);

    QStringList m_lines;
    QFormLayout *m_form = nullptr;
};

} // namespace erp
