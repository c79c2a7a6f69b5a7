/*
 * Paints an icon, a bold title and lines of plain text straight onto one widget, and works out its
 * own size from font metrics. The height is measured on the first sizeHint() and kept until the
 * font, the style or the trailing control changes. Painting steps down the row by the same amounts
 * that the measuring adds up, so the two must be changed together. The trailing control is a real
 * child widget, positioned again on every resize.
 */
#include "pages/server/crm_activity_row.h"

#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace erp {

namespace {

constexpr int kIconSize = 22;
constexpr int kIconGap = ThemePalette::kSpaceMedium;
constexpr int kPad = ThemePalette::kSpaceSmall;
constexpr int kPreferredWidth = 480;
constexpr int kMinTextWidth = 40;

QFont boldOf(const QFont &font)
{
    QFont bold(font);
    bold.setBold(true);
    return bold;
}

// Rows repeat a handful of icons hundreds of times: each is drawn once.
QPixmap iconOf(const QString &name, const QColor &color)
{
    // Kept for the life of the process and shared by all rows. The key joins name and colour with
    // alpha, so "event" in opaque red is stored as "event#ffff0000"; the size is left out because
    // it is the same for every icon here.
    static QHash<QString, QPixmap> drawn;
    const QString key = name + QLatin1Char('#') + QString::number(color.rgba(), 16);
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd())
        found = drawn.insert(key, MaterialIcons::pixmap(name, kIconSize, color));
    return *found;
}

} // namespace

CrmActivityRow::CrmActivityRow(const QString &iconName, const QColor &iconColor, const QString &title,
                               const QString &text, QWidget *parent)
    : QWidget(parent), m_iconName(iconName), m_icon(iconOf(iconName, iconColor)), m_title(title), m_text(text)
{
    setAccessibleName(title);
    setAccessibleDescription(text);
    // A line too long for the row ends in "..."; the whole entry shows on hover.
    setToolTip(text.isEmpty() ? title : title + QLatin1Char('\n') + text);
    // With a fixed vertical policy a layout gives the row exactly the height from sizeHint() and
    // never stretches it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CrmActivityRow::setTrailing(QWidget *control)
{
    // Placed by hand: a layout would answer the row's height for it.
    m_trailing = control;
    control->setParent(this);
    control->show();
    // Zero means "not measured yet". The control may be taller than the text, so the next
    // sizeHint() has to measure again.
    m_height = 0;
    placeTrailing();
    updateGeometry();
}

void CrmActivityRow::placeTrailing()
{
    if (!m_trailing)
        return;
    const QSize size = m_trailing->sizeHint();
    m_trailing->setGeometry(width() - kPad - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

void CrmActivityRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTrailing();
}

void CrmActivityRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Both events can alter the font metrics the kept height was built from.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_height = 0;
        updateGeometry();
    }
}

int CrmActivityRow::trailingWidth() const
{
    return m_trailing ? m_trailing->sizeHint().width() + ThemePalette::kSpaceSmall : 0;
}

QRect CrmActivityRow::textArea(int width) const
{
    // Text starts right of the icon and ends before the control. In a row narrower than those
    // fixed parts the difference would drop to zero or below, so at least one pixel is kept.
    const int left = kPad + kIconSize + kIconGap;
    return QRect(left, kPad, qMax(1, width - left - trailingWidth() - kPad), height() - 2 * kPad);
}

QSize CrmActivityRow::sizeHint() const
{
    if (m_height == 0) {
        // Counts line breaks plus one: "Called\nNo answer" has one break and gives 2 lines, while
        // an empty text gives 0, not 1.
        const int lines = m_text.isEmpty() ? 0 : int(m_text.count(QLatin1Char('\n'))) + 1;
        const int textHeight = QFontMetrics(boldOf(font())).height() + ThemePalette::kSpaceHairline +
                               lines * QFontMetrics(font()).height();
        const int trailing = m_trailing ? m_trailing->sizeHint().height() : 0;
        // The tallest part decides. With 34 pixels of text and a control 30 high, 34 wins over the
        // 22 of the icon, and the padding is added above and below.
        m_height = qMax(kIconSize, qMax(trailing, textHeight)) + 2 * kPad;
    }
    return {kPreferredWidth, m_height};
}

QSize CrmActivityRow::minimumSizeHint() const
{
    return {kPad * 2 + kIconSize + kIconGap + trailingWidth() + kMinTextWidth, sizeHint().height()};
}

void CrmActivityRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(kPad, kPad, m_icon);
    const QRect area = textArea(width());
    const QFont bold = boldOf(font());
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics plainMetrics(font());
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    int y = area.top();
    painter.drawText(QRect(area.left(), y, area.width(), boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     boldMetrics.elidedText(m_title, Qt::ElideRight, area.width()));
    y += boldMetrics.height() + ThemePalette::kSpaceHairline;
    if (m_text.isEmpty())
        return;
    painter.setFont(font());
    painter.setPen(ThemePalette::color(ThemeColor::TextSecondary));
    // split() keeps empty parts, so "a\n\nb" draws three lines, the same number sizeHint()
    // counted.
    for (const QString &line : m_text.split(QLatin1Char('\n'))) {
        painter.drawText(QRect(area.left(), y, area.width(), plainMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         plainMetrics.elidedText(line, Qt::ElideRight, area.width()));
        y += plainMetrics.height();
    }
}

} // namespace erp

#include "moc_crm_activity_row.cpp"
