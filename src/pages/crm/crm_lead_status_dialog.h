#pragma once

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QComboBox;

namespace erp {

// "Change Lead Status": one drop-down of the six statuses, starting on the
// lead's own (or "Follow-up" for a status outside the list).
class CrmLeadStatusDialog : public QDialog {
    Q_OBJECT

public:
    explicit CrmLeadStatusDialog(const QVariantMap &lead, QWidget *parent = nullptr);

    // Shows the dialog modally: the chosen status, none when cancelled.
    static std::optional<QString> ask(const QVariantMap &lead, QWidget *parent);

    QString selection() const;

private:
    QComboBox *m_status = nullptr;
};

} // namespace erp
