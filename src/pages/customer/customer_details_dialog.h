#pragma once

#include "models/customers/customer.h"

#include <QDialog>

namespace erp {

// The details of one customer, titled with its name: the filled-in contact
// rows, the opening balance, balance type and credit limit, the ways to its
// ledger and complete history, and its notes. "Edit" and the two tiles close
// the dialog with their choice.
class CustomerDetailsDialog : public QDialog {
    Q_OBJECT

public:
    enum class Choice { None, Edit, Ledger, History };

    explicit CustomerDetailsDialog(const Customer &customer, QWidget *parent = nullptr);

    Choice choice() const { return m_choice; }

private:
    void choose(Choice choice);

    Choice m_choice = Choice::None;
};

} // namespace erp
