/*
 * Builds a collapsible card: a header button with the title and count, and below it a body widget
 * whose layout takes the rows. The count is read once, at construction, and decides the title, the
 * empty text and whether the card starts open. Header clicks and outside callers both go through
 * setExpanded, which keeps the flag, the body's visibility and the arrow icon in step.
 */
#include "pages/server/crm_lead_section.h"

#include "pages/server/crm_activity_row.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

// Pass the number of rows that will be added, since addRow recounts nothing: a count of 0 followed
// by addRow would leave "No records." above the row in a closed card.
CrmLeadSection::CrmLeadSection(const char *id, const QString &name, int count, QWidget *parent) : QFrame(parent)
{
    setObjectName(QString::fromLatin1(id));
    // Drawn by hand: a style sheet here would restyle every row under it.
    setAttribute(Qt::WA_StyledBackground, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceTight, ThemePalette::kSpaceSmall,
                               ThemePalette::kSpaceTight);
    column->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("crm-section-header"));
    m_header->setText(name + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'));
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setAutoRaise(true);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ThemePalette::applyFont(m_header, ThemeFont::CardHeading, true);
    column->addWidget(m_header);
    m_body = new QWidget(this);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, 0, 0, ThemePalette::kSpaceTight);
    m_rows->setSpacing(0);
    column->addWidget(m_body);
    if (count == 0) {
        auto *none = new QLabel(QStringLiteral("No records."), m_body);
        none->setObjectName(QStringLiteral("crm-section-empty"));
        none->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        none->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceSmall, 0, ThemePalette::kSpaceSmall);
        m_rows->addWidget(none);
    }
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    // Needed for an empty card too, although the flag is already false: this call also hides the
    // body and sets the first icon.
    setExpanded(count > 0);
}

void CrmLeadSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ThemePalette::color(ThemeColor::Border), 1));
    painter.setBrush(ThemePalette::color(ThemeColor::Surface));
    // Half a pixel inwards on each side keeps the 1-pixel outline wholly inside the widget, where
    // its outer edge is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ThemePalette::kCardRadius,
                            ThemePalette::kCardRadius);
}

void CrmLeadSection::addRow(CrmActivityRow *row)
{
    m_rows->addWidget(row);
}

QString CrmLeadSection::title() const
{
    return m_header->text();
}

bool CrmLeadSection::isExpanded() const
{
    return m_expanded;
}

void CrmLeadSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    m_header->setIcon(MaterialIcons::icon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                          ThemePalette::color(ThemeColor::TextSecondary)));
}

} // namespace erp

#include "moc_crm_lead_section.cpp"
