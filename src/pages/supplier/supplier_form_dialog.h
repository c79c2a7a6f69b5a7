#pragma once

#include <QDialog>
#include <QHash>
#include <QVariantMap>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace erp {

class Database;

// The supplier master's add/edit form. "Save Supplier" checks the name, the
// due days and the opening balance, writes the row and closes the dialog
// accepted; a refusal keeps the dialog open with what was typed.
class SupplierFormDialog : public QDialog {
    Q_OBJECT

public:
    // An empty `supplier` adds one; a row edits that row.
    SupplierFormDialog(Database &database, const QVariantMap &supplier, QWidget *parent = nullptr);

    bool isEditing() const { return !m_supplier.isEmpty(); }
    void save();

private:
    QLineEdit *addLine(const QString &name, const QString &label, const QString &value);

    Database &m_database;
    QVariantMap m_supplier;
    QHash<QString, QLineEdit *> m_fields;
    QPlainTextEdit *m_address = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace erp
