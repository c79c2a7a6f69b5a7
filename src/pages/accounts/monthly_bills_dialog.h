#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace erp {

// "Monthly Bills • <month>": a branch's rent, EB, mobile and internet amounts
// and notes for one month, offered with the figures the month uses now (a
// carried-forward plan included). Every amount must read as a number of 0 or
// more; otherwise the dialog stays open with "Enter valid non-negative
// amounts.".
class MonthlyBillsDialog : public QDialog {
    Q_OBJECT

public:
    struct Values {
        double rent = 0.0;
        double ebBill = 0.0;
        double mobileBill = 0.0;
        double internetBill = 0.0;
        QString notes;
    };

    // The typed values on SAVE; none on CANCEL or when closed any other way.
    static std::optional<Values> ask(QWidget *parent, const QString &monthLabel, const QString &branch,
                                     const Values &current);

    MonthlyBillsDialog(const QString &monthLabel, const QString &branch, const Values &current,
                       QWidget *parent = nullptr);
    // None while any amount is empty, negative or not a number.
    std::optional<Values> values() const;

private:
    void save();

    QLineEdit *m_rent = nullptr;
    QLineEdit *m_eb = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLineEdit *m_internet = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace erp
