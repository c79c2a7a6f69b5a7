#pragma once

#include <QColor>
#include <QFrame>

class QLabel;

namespace erp {

// One figure of the inventory dashboard's header: its title small and grey,
// the value large and bold, a grey second line, and an accent bar in the
// card's colour. A tappable card answers clicks.
class InventoryKpiCard : public QFrame {
    Q_OBJECT

public:
    InventoryKpiCard(const QString &title, const QString &detail, const QColor &accent, bool tappable, QWidget *parent);

    void setValue(const QString &value);
    void setDetail(const QString &detail);
    QString value() const;
    QString detail() const;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_value = nullptr;
    QLabel *m_detail = nullptr;
    bool m_tappable = false;
};

} // namespace erp
