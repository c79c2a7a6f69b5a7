/*
 * Builds a card with a heading over one text label, choosing between the given requirement and a
 * muted placeholder. The choice is made once, in the constructor, and also decides whether the
 * text can be selected.
 */
#include "widgets/reports/crm_requirement_details.h"

#include "widgets/theme_palette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace erp {

CrmRequirementDetails::CrmRequirementDetails(const QString &requirement, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("requirement-details"));
    // The object name must be set before this line, as the style is made from it.
    setStyleSheet(ThemePalette::cardStyle(objectName()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    auto *heading = new QLabel(QStringLiteral("Requirement Details"), this);
    heading->setObjectName(QStringLiteral("requirement-heading"));
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);

    // Stored text is shown as it is, blanks and line breaks included.
    const bool blank = requirement.trimmed().isEmpty();
    // Trimming serves only the test for blank; the label gets the untrimmed text.
    m_text = new QLabel(blank ? kEmptyText : requirement, this);
    m_text->setObjectName(QStringLiteral("requirement-text"));
    // Without this the label would guess the format, and text that looks like markup would be
    // rendered instead of shown as typed.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    if (blank)
        m_text->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    else
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceWide, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceWide);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    layout->addWidget(heading);
    layout->addWidget(m_text);
}

QString CrmRequirementDetails::shownText() const
{
    return m_text->text();
}

} // namespace erp

#include "moc_crm_requirement_details.cpp"
