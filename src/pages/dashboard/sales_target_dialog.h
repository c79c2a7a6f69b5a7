#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

namespace erp {

// "Monthly invoice target": one amount for the month and branch named in the
// field's label. SAVE closes only for a number of 0 or more; anything else
// leaves the dialog open without a message. CANCEL, Escape and (as the
// dashboard runs it) a click outside close it without a value.
class SalesTargetDialog : public QDialog {
    Q_OBJECT

public:
    SalesTargetDialog(const QString &fieldLabel, const QString &initialText, QWidget *parent = nullptr);

    // The target when the dialog closed through SAVE.
    std::optional<double> target() const { return m_target; }
    QLineEdit *field() const { return m_field; }

    // The amount a SAVE would accept; none for an empty, unreadable,
    // negative or unbounded entry.
    static std::optional<double> parseTarget(const QString &text);

private:
    void save();

    QLineEdit *m_field = nullptr;
    std::optional<double> m_target;
};

} // namespace erp
