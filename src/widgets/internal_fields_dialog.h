#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QLineEdit;

namespace erp {

// A dialog of one text field per key, filled from a row, for the side
// businesses' bills and expenses. A key whose value is a number must come
// back as a finite number not below 0, and is answered as that number; the
// other keys are answered as their trimmed text.
class InternalFieldsDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kInvalidAmounts = QStringLiteral("Enter valid non-negative amounts.");

    InternalFieldsDialog(QWidget *parent, const QString &title, const QVariantMap &values, const QStringList &keys);

    // Shows the dialog; the edited keys only, or nothing when the user goes back.
    static std::optional<QVariantMap> internalFields(QWidget *context, const QString &title, const QVariantMap &values,
                                                     const QStringList &keys);

    // "received_amount" reads as everything received; other keys as words.
    static QString labelOf(const QString &key);
    static bool isNumber(const QVariant &value);

    // "Save": the result, or the refusal shown and the dialog kept open.
    void save();
    const QVariantMap &result() const { return m_result; }

private:
    QStringList m_keys;
    QList<bool> m_numeric;
    QList<QLineEdit *> m_fields;
    QVariantMap m_result;
};

} // namespace erp
