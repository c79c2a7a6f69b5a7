#pragma once

#include <QDate>
#include <QDialog>
#include <QVariantMap>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

class Database;

// "Set Serial Warranty": months of warranty from the serial's own purchase
// date; 0 or blank removes it. A stored warranty accepts the dialog; a
// refusal keeps it open.
class SerialWarrantyDialog : public QDialog {
    Q_OBJECT

public:
    SerialWarrantyDialog(Database &database, QVariantMap record, QWidget *parent = nullptr);

    void save();
    QString hintText() const;
    bool hintIsError() const { return m_hintError; }

private:
    int months() const;
    void refresh();
    void setSaving(bool saving);

    Database &m_database;
    QVariantMap m_record;
    qint64 m_serialId = 0;
    std::optional<QDate> m_purchaseDate;
    bool m_saving = false;
    bool m_hintError = false;
    QLineEdit *m_months = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace erp
