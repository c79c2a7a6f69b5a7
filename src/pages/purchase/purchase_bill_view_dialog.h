#pragma once

#include "utils/row.h"

#include <QDialog>

class QVBoxLayout;

namespace erp {

// "Purchase Bill <number>": the bill's facts, status, lines and amounts.
// "CLOSE" only for a cancelled bill; else also "CANCEL BILL" and "EDIT BILL",
// which close the dialog with that choice for the page to act on.
class PurchaseBillViewDialog : public QDialog {
    Q_OBJECT

public:
    enum class Choice { Close, Cancel, Edit };

    PurchaseBillViewDialog(const Row &bill, const Rows &items, QWidget *parent = nullptr);

    Choice choice() const { return m_choice; }

private:
    void addFacts(QVBoxLayout *layout, const Row &bill);
    void addItems(QVBoxLayout *layout, const Rows &items);
    void addAmounts(QVBoxLayout *layout, const Row &bill);

    Choice m_choice = Choice::Close;
};

} // namespace erp
