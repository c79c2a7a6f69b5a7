#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace erp {

// "Add Payment": one more receipt against a bill's balance. The amount must
// be above 0 and at most the balance (one paisa of slack); the save runs
// the caller's store call, and a refusal stays in the dialog for a
// correction. Only its buttons end it.
class AddPaymentDialog : public QDialog {
    Q_OBJECT

public:
    // Records the receipt; throws with the store's sentence on refusal.
    using Save = std::function<void(const QString &paymentMode, double amount)>;

    AddPaymentDialog(const QString &billNumber, double total, double received, double balance, Save save,
                     QWidget *parent = nullptr);

    QLineEdit *amountField() const { return m_amount; }
    QComboBox *modeField() const { return m_mode; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool isSaving() const { return m_saving; }

    void reject() override;

private:
    void trySave();
    void setSaving(bool saving);

    double m_balance;
    Save m_saveCall;
    bool m_saving = false;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_mode = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace erp
