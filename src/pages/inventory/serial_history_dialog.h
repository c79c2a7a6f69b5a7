#pragma once

#include <QDate>
#include <QDialog>
#include <QVariantMap>

namespace erp {

class Database;

// "Serial Movement / History": one serial record by section (purchase,
// current status, sale, service, warranty) as the list read it, with the way
// to set its warranty.
class SerialHistoryDialog : public QDialog {
    Q_OBJECT

public:
    SerialHistoryDialog(Database &database, QVariantMap record, QDate today, QWidget *parent = nullptr);

    // "<label>: <value>" of every section row, top to bottom.
    QStringList lines() const;
    void setWarranty();

private:
    Database &m_database;
    QVariantMap m_record;
};

} // namespace erp
