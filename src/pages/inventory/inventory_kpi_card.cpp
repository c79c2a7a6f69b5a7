/*
 * Builds a framed card of three labels and turns a mouse release on it into a signal. The value
 * and detail labels are themselves the storage: the setters write their text and the getters read
 * it back, so no second copy can drift apart. Callers pass finished text, as no number is
 * formatted here.
 */
#include "pages/inventory/inventory_kpi_card.h"

#include "widgets/theme_palette.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace erp {

InventoryKpiCard::InventoryKpiCard(const QString &title, const QString &detail, const QColor &accent, bool tappable,
                                   QWidget *parent)
    : QFrame(parent), m_tappable(tappable)
{
    setObjectName(QStringLiteral("kpi:") + title);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-left: 4px solid %4; "
                                 "border-radius: 8px; }")
                      .arg(objectName(), ThemePalette::css(ThemeColor::Surface), ThemePalette::css(ThemeColor::Border),
                           accent.name()));
    if (tappable)
        setCursor(Qt::PointingHandCursor);
    auto *caption = new QLabel(title, this);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    // Stands until the first setValue(), so a card whose figure has not been read yet shows 0.
    m_value = new QLabel(QStringLiteral("0"), this);
    m_value->setObjectName(QStringLiteral("kpi-value"));
    ThemePalette::applyFont(m_value, ThemeFont::FormHeading, true);
    m_detail = new QLabel(detail, this);
    m_detail->setObjectName(QStringLiteral("kpi-detail"));
    m_detail->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceSmall);
    layout->setSpacing(ThemePalette::kSpaceHairline);
    layout->addWidget(caption);
    layout->addWidget(m_value);
    layout->addWidget(m_detail);
}

void InventoryKpiCard::setValue(const QString &value)
{
    m_value->setText(value);
}

void InventoryKpiCard::setDetail(const QString &detail)
{
    m_detail->setText(detail);
}

QString InventoryKpiCard::value() const
{
    return m_value->text();
}

QString InventoryKpiCard::detail() const
{
    return m_detail->text();
}

void InventoryKpiCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A click counts on release, with the left button and the pointer still inside the card;
    // pressing and then dragging off cancels it. The signal comes last, so nothing here touches
    // the card after a slot has run.
    if (m_tappable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace erp

#include "moc_inventory_kpi_card.cpp"
