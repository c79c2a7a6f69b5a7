#pragma once

#include <QDate>
#include <QFont>
#include <QList>
#include <QWidget>

namespace erp {

// Twelve monthly sales bars ending with the selected month, scaled to the
// largest of the months and the target; the selected month stands out.
class DashboardSalesChart : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 175;
    static constexpr double kFullBar = 125.0;
    static constexpr double kMinimumBar = 2.0;
    static constexpr int kSmallestLabelPx = 8;
    static constexpr double kLabelGap = 3.0;

    explicit DashboardSalesChart(QWidget *parent = nullptr);

    // `values` oldest first, the last one for `month`.
    void setData(const QList<double> &values, double target, const QDate &month);

    int barCount() const { return static_cast<int>(m_values.size()); }
    double barHeight(int index) const;
    // "Apr 2026: ₹45230".
    QString barToolTip(int index) const;
    QDate barMonth(int index) const;
    // The type of the month names for columns `column` pixels wide: the
    // widget's own, made smaller until every name fits with a gap.
    QFont labelFont(double column) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF barRect(int index) const;
    int barAt(const QPoint &point) const;

    QList<double> m_values;
    double m_target = 0.0;
    QDate m_month;
};

} // namespace erp
