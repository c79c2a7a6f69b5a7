#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace erp {

// "Custom Unit": one field of at most 24 characters; "Use Unit" closes with
// the unit made canonical, or says "Use a valid unit name." and stays open.
class CustomUnitDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kInvalidUnit = QStringLiteral("Use a valid unit name.");
    static constexpr int kMaxLength = 24;

    explicit CustomUnitDialog(const QString &initialUnit, QWidget *parent = nullptr);

    // The canonical unit once accepted.
    const QString &unit() const { return m_unit; }
    QString errorText() const;
    QLineEdit *input() const { return m_input; }

    // Runs the dialog; the canonical unit, or none when cancelled.
    static std::optional<QString> ask(const QString &initialUnit, QWidget *parent);

private:
    void useUnit();

    QLineEdit *m_input = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_counter = nullptr;
    QString m_unit;
};

} // namespace erp
