#include "pages/server/crm_activity_row.h"

#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFontMetrics>
#include <QPainter>

namespace erp {

namespace {

constexpr int kIconSize = 22;
constexpr int kIconGap = ThemePalette::kSpaceMedium;
constexpr int kPad = ThemePalette::kSpaceSmall;
constexpr int kPreferredWidth = 480;

QFont boldOf(const QFont &font)
{
    QFont bold(font);
    bold.setBold(true);
    return bold;
}

} // namespace

CrmActivityRow::CrmActivityRow(const QString &iconName, const QColor &iconColor, const QString &title,
                               const QString &text, QWidget *parent)
    : QWidget(parent), m_iconName(iconName), m_icon(MaterialIcons::pixmap(iconName, kIconSize, iconColor)),
      m_title(title), m_text(text)
{
    setAccessibleName(title);
    setAccessibleDescription(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CrmActivityRow::setTrailing(QWidget *control)
{
    // Placed by hand: a layout would answer the row's height for it.
    m_trailing = control;
    control->setParent(this);
    control->show();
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

int CrmActivityRow::trailingWidth() const
{
    return m_trailing ? m_trailing->sizeHint().width() + ThemePalette::kSpaceSmall : 0;
}

QRect CrmActivityRow::textArea(int width) const
{
    const int left = kPad + kIconSize + kIconGap;
    return QRect(left, kPad, qMax(1, width - left - trailingWidth() - kPad), 0);
}

int CrmActivityRow::heightForWidth(int width) const
{
    const QRect area = textArea(width);
    const QFontMetrics bold(boldOf(font()));
    const QFontMetrics plain(font());
    const int titleHeight = bold.boundingRect(area.adjusted(0, 0, 0, 100000), Qt::TextWordWrap, m_title).height();
    const int textHeight = plain.boundingRect(area.adjusted(0, 0, 0, 100000), Qt::TextWordWrap, m_text).height();
    const int trailing = m_trailing ? m_trailing->sizeHint().height() : 0;
    return qMax(kIconSize, qMax(trailing, titleHeight + ThemePalette::kSpaceHairline + textHeight)) + 2 * kPad;
}

QSize CrmActivityRow::sizeHint() const
{
    return {kPreferredWidth, heightForWidth(kPreferredWidth)};
}

QSize CrmActivityRow::minimumSizeHint() const
{
    return {kPad * 2 + kIconSize + kIconGap + trailingWidth() + 40, kIconSize + 2 * kPad};
}

void CrmActivityRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(kPad, kPad, m_icon);
    const QRect area = textArea(width()).adjusted(0, 0, 0, height());
    const QFont bold = boldOf(font());
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    QRect titleRect;
    painter.drawText(area, Qt::TextWordWrap, m_title, &titleRect);
    painter.setFont(font());
    painter.setPen(ThemePalette::color(ThemeColor::TextSecondary));
    painter.drawText(area.adjusted(0, titleRect.height() + ThemePalette::kSpaceHairline, 0, 0), Qt::TextWordWrap,
                     m_text);
}

} // namespace erp
