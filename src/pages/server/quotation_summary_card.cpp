/*
 * Shows one quotation as a card with an icon, a title and a text, both worded by
 * ServerCrmLeadDetail::quotationRow(). The optional open action decides whether the card can be
 * clicked, focused and reached by keyboard, and whether it has a chevron. The mouse path starts
 * the action from the event loop, the keyboard path calls it directly.
 */
#include "pages/server/quotation_summary_card.h"

#include "models/server/server_crm_lead_detail.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kIconSize = 28;

} // namespace

QuotationSummaryCard::QuotationSummaryCard(const nlohmann::ordered_json &quotation, std::function<void()> open,
                                           QWidget *parent)
    : QFrame(parent), m_open(std::move(open))
{
    setObjectName(QStringLiteral("quotation-summary"));
    // The style is built from the object name, so the name has to be set first.
    setStyleSheet(ThemePalette::cardStyle(objectName()));
    const ServerCrmLeadDetail::RowText shown = ServerCrmLeadDetail::quotationRow(quotation);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                            ThemePalette::kSpaceMedium);
    row->setSpacing(ThemePalette::kSpaceMedium);
    row->addWidget(MaterialIcons::label(QStringLiteral("request_quote"), ThemePalette::color(ThemeColor::Primary),
                                        kIconSize, QString(), this),
                   0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ThemePalette::kSpaceHairline);
    m_title = new QLabel(shown.title, this);
    m_title->setObjectName(QStringLiteral("quotation-summary-title"));
    // Keeps text that looks like HTML from being rendered as markup, which QLabel would otherwise
    // do by its own guess.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(shown.text, this);
    m_text->setObjectName(QStringLiteral("quotation-summary-text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    texts->addWidget(m_title);
    texts->addWidget(m_text);
    // The stretch hands the spare width to the texts, so long ones wrap there and the chevron
    // stays at the right edge.
    row->addLayout(texts, 1);
    if (m_open) {
        auto *chevron =
            MaterialIcons::label(QStringLiteral("chevron_right"), ThemePalette::color(ThemeColor::TextSecondary),
                                 kIconSize, QStringLiteral(">"), this);
        chevron->setObjectName(QStringLiteral("quotation-summary-chevron"));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // A frame has no text of its own for a screen reader to announce on focus, so it borrows
        // the title.
        setAccessibleName(shown.title);
    }
}

QString QuotationSummaryCard::title() const
{
    return m_title->text();
}

QString QuotationSummaryCard::text() const
{
    return m_text->text();
}

void QuotationSummaryCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A release after dragging off the card still arrives here, and the rect test drops it. The
    // card is the timer's context, so the pending call is dropped as well if the card is destroyed
    // before the event loop gets to it.
    if (m_open && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Opening may push a page over this one; let the click return first.
        QTimer::singleShot(0, this, [this] { m_open(); });
    }
}

void QuotationSummaryCard::keyPressEvent(QKeyEvent *event)
{
    if (m_open && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        m_open();
        // Key events start out accepted, so returning here keeps the key from travelling on to the
        // parent. Other keys, and all keys on a card without an action, go to the base class.
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace erp

#include "moc_quotation_summary_card.cpp"
