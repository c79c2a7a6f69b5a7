#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace erp {

// "Add Loan" / "Edit Loan": the loan's master data, what was repaid before it
// was entered, whether its money arrives now, and the EMI plan with a
// suggested instalment. It saves from inside: a refused save keeps the dialog
// open with everything typed and shows the store's sentence; only a save that
// went through closes it.
class LoanEditorDialog : public QDialog {
    Q_OBJECT

public:
    // Stores the row (throws with the reason when refused).
    using Save = std::function<void(const QVariantMap &row)>;

    LoanEditorDialog(const QStringList &branches, const std::optional<QVariantMap> &existing, const QDateTime &now,
                     Save save, QWidget *parent = nullptr);

    bool isEditing() const { return m_editing; }
    // The inputs as the plan reads them: a text that is no number is 0, a
    // tenure that is no whole number too.
    double principalValue() const;
    double rateValue() const;
    qint64 tenureValue() const;
    double calculatedEmi() const;
    double estimatedInterest() const;
    // Puts a calculated EMI above 0 into the EMI Amount field.
    void autoCalculateEmi();
    // The row that SAVE stores.
    QVariantMap row() const;
    QDateTime loanDate() const { return m_loanDate; }
    std::optional<QDate> nextEmiDate() const { return m_nextEmi; }
    void setLoanDate(const QDateTime &date);
    void setNextEmiDate(const std::optional<QDate> &date);

private:
    void buildForm(const QStringList &branches);
    void fill(const QStringList &branches, const QVariantMap &existing);
    void entryTypeChosen();
    void refresh();
    void pickLoanDate();
    void pickNextEmiDate();
    void save();

    bool m_editing = false;
    bool m_saving = false;
    Save m_save;
    QDateTime m_loanDate;
    std::optional<QDate> m_nextEmi;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_lender = nullptr;
    QLineEdit *m_account = nullptr;
    QComboBox *m_branch = nullptr;
    QPushButton *m_loanDateButton = nullptr;
    QLineEdit *m_total = nullptr;
    QComboBox *m_entryType = nullptr;
    QLabel *m_existingNote = nullptr;
    QWidget *m_received = nullptr;
    QLineEdit *m_receivedAmount = nullptr;
    QComboBox *m_receivedTo = nullptr;
    QLineEdit *m_openingPaid = nullptr;
    QLineEdit *m_rate = nullptr;
    QComboBox *m_interestType = nullptr;
    QLineEdit *m_tenure = nullptr;
    QLineEdit *m_openingEmis = nullptr;
    QLineEdit *m_emi = nullptr;
    QFrame *m_estimate = nullptr;
    QLabel *m_estimateEmi = nullptr;
    QLabel *m_estimateInterest = nullptr;
    QLabel *m_estimatePayable = nullptr;
    QLabel *m_nextEmiText = nullptr;
    QToolButton *m_nextEmiClear = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace erp
