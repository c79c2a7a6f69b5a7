#pragma once

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace erp {

// "Lost Lead Reason": the six reasons; under "Other" a typed reason, which
// must not be blank.
class CrmLostReasonDialog : public QDialog {
    Q_OBJECT

public:
    explicit CrmLostReasonDialog(const QVariantMap &lead, QWidget *parent = nullptr);

    // Shows the dialog modally: the reason, none when cancelled.
    static std::optional<QString> ask(const QVariantMap &lead, QWidget *parent);

    // The reason as "Save" takes it (typed text trimmed under "Other").
    QString reason() const;

private:
    void save();
    void showOther();

    QComboBox *m_reason = nullptr;
    QWidget *m_otherBox = nullptr;
    QPlainTextEdit *m_other = nullptr;
};

} // namespace erp
