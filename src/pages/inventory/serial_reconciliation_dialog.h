#pragma once

#include "database/sqlite/sql_reader.h"

#include <QDialog>

class QLabel;

namespace erp {

class Product;

// "Serial Stock Reconciliation — <product>": the listed stock against the
// product's available serials. "View Serials" (only with records) closes it
// with kViewSerials.
class SerialReconciliationDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kViewSerials = 2;

    SerialReconciliationDialog(const Product &product, const Rows &serials, QWidget *parent = nullptr);

    QString resultText() const;

private:
    QLabel *m_result = nullptr;
};

} // namespace erp
