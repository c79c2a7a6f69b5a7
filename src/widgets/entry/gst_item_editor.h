#pragma once

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QLabel;
class QLineEdit;

namespace erp {

// "HSN/SAC and GST • <item>": the line's code and rate, checked with the GST
// invoice item rule when APPLY is pressed.
class GstItemEditor : public QDialog {
    Q_OBJECT

public:
    static inline const QString kHsnRequired = QStringLiteral("Enter HSN / SAC");

    GstItemEditor(const QString &itemName, const QString &hsn, std::optional<double> gst, QWidget *parent = nullptr);

    // "hsn_code" (trimmed) and "gst_percentage" (a number), once applied.
    const QVariantMap &applied() const { return m_result; }
    QLineEdit *hsnField() const { return m_hsn; }
    QLineEdit *gstField() const { return m_gst; }
    QString hsnError() const;
    QString gstError() const;

    // Runs both checks; closes with the pair when both pass.
    void apply();

private:
    QLineEdit *m_hsn = nullptr;
    QLineEdit *m_gst = nullptr;
    QLabel *m_hsnError = nullptr;
    QLabel *m_gstError = nullptr;
    QVariantMap m_result;
};

// Shows the editor; the corrected pair, or none when cancelled.
std::optional<QVariantMap> showGstItemEditor(QWidget *context, const QString &itemName, const QString &hsn,
                                             std::optional<double> gst);

} // namespace erp
