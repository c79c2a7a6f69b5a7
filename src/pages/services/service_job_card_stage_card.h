#pragma once

#include <QColor>
#include <QFrame>

class QLabel;

namespace erp {

// One workflow summary card of the job card workspace: an icon on a tint of
// the stage colour, the title, the count and a subtitle. Selected, it takes a
// tint of its colour and a thicker border. A click selects its stage.
class ServiceJobCardStageCard : public QFrame {
    Q_OBJECT

public:
    ServiceJobCardStageCard(const QString &title, const QString &iconName, const QColor &color,
                            QWidget *parent = nullptr);

    void setCount(int count);
    // Hidden while blank.
    void setSubtitle(const QString &subtitle);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QString title() const;
    QString countText() const;
    QString subtitle() const;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void restyle();

    QColor m_color;
    bool m_selected = false;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_subtitle = nullptr;
};

} // namespace erp
