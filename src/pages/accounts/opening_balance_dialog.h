#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace erp {

// "Opening Balance • <branch>": the branch's opening cash and digital money.
// An empty field is 0; a field holding anything but a number keeps the dialog
// open with "Enter valid opening balances." instead of storing 0 over it.
class OpeningBalanceDialog : public QDialog {
    Q_OBJECT

public:
    struct Values {
        double cash = 0.0;
        double digital = 0.0;
    };

    // The amounts on SAVE; none on CANCEL or when closed any other way.
    static std::optional<Values> ask(QWidget *parent, const QString &branch, double cash, double digital);

    OpeningBalanceDialog(const QString &branch, double cash, double digital, QWidget *parent = nullptr);
    std::optional<Values> values() const;

private:
    void save();

    QLineEdit *m_cash = nullptr;
    QLineEdit *m_digital = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace erp
