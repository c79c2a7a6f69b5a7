#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace erp {

// One row of a lead's activity section: an icon, a bold title and the lines
// under it, drawn rather than built of labels (a lead may bring hundreds of
// rows), with an optional control at its end ("Complete", a visit's menu).
// Each line keeps to one line of the row, so a row's height never needs its
// text laid out: a longer line ends in "...", and the tooltip holds it all.
class CrmActivityRow : public QWidget {
    Q_OBJECT

public:
    CrmActivityRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &text,
                   QWidget *parent = nullptr);

    // Places a control at the row's end; the row takes it over.
    void setTrailing(QWidget *control);

    QString iconName() const { return m_iconName; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect textArea(int width) const;
    int trailingWidth() const;
    void placeTrailing();

    QString m_iconName;
    QPixmap m_icon;
    QString m_title;
    QString m_text;
    QWidget *m_trailing = nullptr;
    mutable int m_height = 0;
};

} // namespace erp
