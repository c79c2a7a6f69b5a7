/*
 * Builds a clickable summary card from an icon and a column holding title, count and subtitle. The
 * constructor lays the widgets out once; the setters then change text, or flip the selected flag
 * and have the frame's style sheet rebuilt from it and the stored colour. A left-button release
 * inside the card is turned into a signal, and selection is left to whoever owns the card, since a
 * click does not change it here.
 */
#include "pages/services/service_job_card_stage_card.h"

#include "widgets/job_card_colors.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace erp {

ServiceJobCardStageCard::ServiceJobCardStageCard(const QString &title, const QString &iconName, const QColor &color,
                                                 QWidget *parent)
    : QFrame(parent), m_color(color)
{
    setObjectName(QStringLiteral("stage-card"));
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(230);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceMedium);
    layout->setSpacing(ThemePalette::kSpaceMedium);

    QLabel *icon = MaterialIcons::label(iconName, color, 26, title.left(1), this);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(JobCardColors::tint(color, 14).name()));
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(ThemePalette::kSpaceHairline);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("stage-title"));
    m_title->setWordWrap(true);
    ThemePalette::applyFont(m_title, ThemeFont::CardHeading, true);
    // Shows "0" until setCount() is first called.
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setObjectName(QStringLiteral("stage-count"));
    ThemePalette::applyFont(m_count, ThemeFont::WorkflowCount, true);
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("stage-subtitle"));
    m_subtitle->setWordWrap(true);
    ThemePalette::applyFont(m_subtitle, ThemeFont::Fine, false);
    m_subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    // Hidden explicitly, so showing the card does not bring up an empty subtitle line;
    // setSubtitle() shows it once there is text.
    m_subtitle->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_count);
    texts->addWidget(m_subtitle);
    texts->addStretch();
    layout->addLayout(texts, 1);
    // Draws the frame for the first time. m_selected is still false, so the card starts with the
    // surface background and the thin border.
    restyle();
}

void ServiceJobCardStageCard::setCount(int count)
{
    m_count->setText(QString::number(count));
}

// A text of spaces counts as blank and hides the label, though the text itself is stored
// untrimmed.
void ServiceJobCardStageCard::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.trimmed().isEmpty());
}

void ServiceJobCardStageCard::setSelected(bool selected)
{
    // Setting the same state again skips rebuilding the style sheet.
    if (m_selected == selected)
        return;
    m_selected = selected;
    restyle();
}

QString ServiceJobCardStageCard::title() const
{
    return m_title->text();
}

QString ServiceJobCardStageCard::countText() const
{
    return m_count->text();
}

QString ServiceJobCardStageCard::subtitle() const
{
    // Asks about visibility relative to the card, because isVisible() would be false for a card
    // that is not on screen yet, even with a subtitle set.
    return m_subtitle->isVisibleTo(this) ? m_subtitle->text() : QString();
}

void ServiceJobCardStageCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Checks the position on release, so pressing on the card and dragging off it before letting
    // go emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void ServiceJobCardStageCard::restyle()
{
    const QString background =
        m_selected ? JobCardColors::tint(m_color, 12).name() : ThemePalette::css(ThemeColor::Surface);
    const QString border = m_selected ? QStringLiteral("2px solid %1").arg(m_color.name())
                                      : QStringLiteral("1px solid %1").arg(ThemePalette::css(ThemeColor::Border));
    // The object name in the selector keeps the border and background off the labels inside:
    // QLabel derives from QFrame, so a plain QFrame rule would frame them too.
    setStyleSheet(QStringLiteral("QFrame#stage-card { background: %1; border: %2; border-radius: %3px; }")
                      .arg(background, border)
                      .arg(ThemePalette::kCardRadius));
}

} // namespace erp

#include "moc_service_job_card_stage_card.cpp"
