#pragma once

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QPushButton;

namespace erp {

// The status menu of one job card. An invoiced card offers only
// "Delivery / Done"; any other lists the statuses in workflow order with the
// three waiting statuses folded under "Waiting" (collapsed at first), and
// "Invoiced" and "Delivery / Done" shown but disabled, since only invoicing
// and the invoiced menu set them. The current status carries a check mark.
class ServiceJobCardStatusMenu : public QDialog {
    Q_OBJECT

public:
    ServiceJobCardStatusMenu(const QVariantMap &jobCard, QWidget *parent = nullptr);

    // The status chosen (the status name, "Delivered" for "Delivery / Done"),
    // or none when the menu was closed.
    static std::optional<QString> choose(QWidget *parent, const QVariantMap &jobCard);
    const std::optional<QString> &chosen() const { return m_chosen; }

    // The entry of a label ("Waiting" is the group's own entry).
    QPushButton *entry(const QString &label) const;

private:
    QPushButton *addEntry(const QString &label, const QString &status, bool enabled, bool indented);

    QString m_current;
    std::optional<QString> m_chosen;
    QWidget *m_waitingGroup = nullptr;
};

} // namespace erp
