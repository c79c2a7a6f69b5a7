#pragma once

#include "models/customers/customer.h"

#include <QDialog>

class QListView;

namespace erp {

class LookupListModel;

// "Mobile already registered": the customers that already hold the typed
// mobile, one entry each; a click closes the dialog with that customer,
// "Go back" with nothing.
class CustomerChoiceDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kIntro =
        QStringLiteral("Choose the correct customer, review the loaded details, then press Save again.");

    explicit CustomerChoiceDialog(QList<Customer> customers, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    LookupListModel *model() const { return m_model; }
    // Closes with the customer of entry `row`.
    void choose(int row);

Q_SIGNALS:
    void chosen(const Customer &customer);

private:
    QList<Customer> m_customers;
    LookupListModel *m_model = nullptr;
    QListView *m_list = nullptr;
};

} // namespace erp
