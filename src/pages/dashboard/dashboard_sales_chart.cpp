/*
 * Paints one bar and one month label per value and answers tooltips for the column under the
 * mouse. setData stores the values, target and month that painting, month arithmetic and hit
 * testing all read afterwards, and schedules a repaint. Painting and barAt divide the same width
 * into equal columns, so a tooltip belongs to the bar drawn at that spot. Heights are worked out
 * anew on each call, so no cached scale can go stale.
 */
#include "pages/dashboard/dashboard_sales_chart.h"

#include "pages/dashboard/dashboard_format.h"
#include "utils/money_text.h"
#include "widgets/theme_palette.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace erp {

namespace {

constexpr int kLabelHeight = 22;

} // namespace

DashboardSalesChart::DashboardSalesChart(QWidget *parent) : QWidget(parent)
{
    // barRect and the labels measure from kHeight, not from height(), so the widget must keep
    // exactly this height.
    setFixedHeight(kHeight);
    setMouseTracking(true);
}

void DashboardSalesChart::setData(const QList<double> &values, double target, const QDate &month)
{
    m_values = values;
    m_target = target;
    m_month = QDate(month.year(), month.month(), 1);
    update();
}

double DashboardSalesChart::barHeight(int index) const
{
    if (index < 0 || index >= m_values.size())
        return 0.0;
    // Starting from the target keeps bars below full height while sales fall short: with target
    // 200 and a best month of 100, that month gets 100 / 200 * 125 = 62.5.
    double scale = m_target;
    for (double value : m_values)
        scale = std::max(scale, value);
    // Without a positive value or target there is nothing to divide by.
    if (scale <= 0.0)
        return kMinimumBar;
    return std::max(kMinimumBar, m_values.at(index) / scale * kFullBar);
}

QDate DashboardSalesChart::barMonth(int index) const
{
    // With 12 values ending in April 2026, index 11 is April 2026 and index 0 is 11 months
    // earlier, May 2025.
    return m_month.addMonths(index - (static_cast<int>(m_values.size()) - 1));
}

QString DashboardSalesChart::barToolTip(int index) const
{
    if (index < 0 || index >= m_values.size())
        return {};
    return DashboardFormat::monthLabel(barMonth(index)) + QStringLiteral(": ") +
           MoneyText::screenCompact(m_values.at(index));
}

QRectF DashboardSalesChart::barRect(int index) const
{
    const int count = std::max(1, static_cast<int>(m_values.size()));
    const double column = double(width()) / count;
    // At 600 wide, 12 bars have columns of 50 and a gap of 8; at 240 the columns are 20 and the
    // gap shrinks to 5.
    const double gap = std::min(8.0, column * 0.25);
    const double height = barHeight(index);
    const double bottom = kHeight - kLabelHeight;
    return QRectF(column * index + gap / 2, bottom - height, column - gap, height);
}

int DashboardSalesChart::barAt(const QPoint &point) const
{
    if (m_values.isEmpty() || width() <= 0)
        return -1;
    // Only x counts, so the space above a short bar and its label answer too. At width 300 with 12
    // bars, x = 299 gives 11.
    const int index = static_cast<int>(point.x() * m_values.size() / width());
    return index >= 0 && index < m_values.size() ? index : -1;
}

QFont DashboardSalesChart::labelFont(double column) const
{
    // Smaller type on a narrow chart, so the month names never run together.
    QFont chosen = font();
    // QFontInfo gives the size in pixels even when the font was set in points.
    int pixels = QFontInfo(chosen).pixelSize();
    for (; pixels > kSmallestLabelPx; --pixels) {
        chosen.setPixelSize(pixels);
        const QFontMetricsF metrics(chosen);
        double widest = 0.0;
        for (int month = 1; month <= 12; ++month)
            widest = std::max(widest, metrics.horizontalAdvance(DashboardFormat::monthName(month)));
        if (widest + kLabelGap <= column)
            return chosen;
    }
    // The smallest size is the floor and is taken without measuring.
    chosen.setPixelSize(kSmallestLabelPx);
    return chosen;
}

void DashboardSalesChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double column = m_values.isEmpty() ? 0.0 : double(width()) / m_values.size();
    painter.setFont(labelFont(column));
    for (int i = 0; i < m_values.size(); ++i) {
        const QRectF bar = barRect(i);
        const bool selected = i == m_values.size() - 1;
        QPainterPath path;
        const double radius = std::min(4.0, bar.width() / 2);
        // The shape reaches one radius below the bar and the clip cuts that off, which leaves
        // round top corners and a square foot.
        path.addRoundedRect(bar.adjusted(0, 0, 0, radius), radius, radius);
        painter.save();
        painter.setClipRect(QRectF(bar.left(), bar.top(), bar.width(), bar.height()));
        painter.fillPath(path, ThemePalette::color(selected ? ThemeColor::Primary : ThemeColor::PrimaryLight));
        // Ends the clip, which would otherwise hide the label below the bar.
        painter.restore();
        painter.setPen(ThemePalette::color(ThemeColor::TextSecondary));
        painter.drawText(QRectF(column * i, kHeight - kLabelHeight, column, kLabelHeight), Qt::AlignCenter,
                         DashboardFormat::monthName(barMonth(i).month()));
    }
}

bool DashboardSalesChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = barAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), barToolTip(index), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace erp

#include "moc_dashboard_sales_chart.cpp"
