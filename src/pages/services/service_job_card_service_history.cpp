/*
 * Shows a customer's job cards in a modal dialog and hands back the one that is clicked. The
 * constructor sizes the dialog, adds the header lines, and then adds either a note that there is
 * nothing to show or a scrolled list with one cardRow() per card. The texts and buttons are also
 * recorded in m_header, m_rows and m_buttons as they are built, so a position in those row lists
 * matches the position in m_cards. A click copies the card into m_chosen and accepts the dialog;
 * until then chosen() is an empty row.
 */
#include "pages/services/service_job_card_service_history.h"

#include "models/service/job_card_credential_rules.h"
#include "pages/services/service_job_card_credential_summary.h"
#include "utils/row_value.h"
#include "widgets/job_card_colors.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

// The cards are copied into m_cards because the click handlers need them after the constructor has
// returned, when the caller's list may be gone.
ServiceJobCardServiceHistory::ServiceJobCardServiceHistory(SessionContext &session, Database &database,
                                                           const QString &customerName, const QString &mobileNumber,
                                                           const Rows &cards, QWidget *parent)
    : QDialog(parent), m_cards(cards)
{
    setWindowTitle(kTitle);
    setModal(true);
    const QWidget *window = parent ? parent->window() : nullptr;
    // The size is based on the parent's top-level window, then on the primary screen, and on a
    // fixed size if there is neither.
    const QSize area =
        window ? window->size()
               : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1366, 768));
    // An area of 1366 by 768 gives 980 by 652, the fraction being cut off. Below a width of 1000
    // the dialog is at most 760 wide: 900 gives 760, and 600 gives 600.
    resize(area.width() >= 1000 ? 980 : std::min(760, area.width()), static_cast<int>(area.height() * 0.85));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    // Adds a line to the dialog and to m_header together, so the order of the calls is the order
    // headerLines() reports.
    const auto heading = [&](const QString &text, ThemeFont font, bool bold, ThemeColor color) {
        auto *label = new QLabel(text, this);
        ThemePalette::applyFont(label, font, bold);
        label->setStyleSheet(ThemePalette::textStyle(color));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        m_header.append(text);
    };
    heading(kTitle, ThemeFont::DialogTitle, true, ThemeColor::TextSecondary);
    heading(customerName, ThemeFont::FormHeading, true, ThemeColor::TextSecondary);
    heading(mobileNumber, ThemeFont::CardHeading, false, ThemeColor::TextMuted);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    // Added before the test for an empty list, so an empty history still reads "Total Service
    // Jobs: 0".
    heading(QStringLiteral("Total Service Jobs: %1").arg(cards.size()), ThemeFont::CardHeading, true,
            ThemeColor::TextSecondary);

    // Returns before any row is made: m_rows and m_buttons stay empty, and rowButton() gives null
    // for any index.
    if (cards.isEmpty()) {
        auto *empty = new QLabel(kEmpty, this);
        empty->setObjectName(QStringLiteral("service-history-empty"));
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty, 1);
        return;
    }
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    for (int i = 0; i < cards.size(); ++i)
        column->addWidget(cardRow(session, database, cards[i], i));
    // Keeps a short list at the top instead of spreading its rows over the height.
    column->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
}

// Builds the frame for one card and appends to m_buttons and m_rows. It must be called once per
// card in rising order, or the recorded positions no longer match `index`. The frame has no parent
// until the caller adds it to the list's layout.
QWidget *ServiceJobCardServiceHistory::cardRow(SessionContext &session, Database &database, const Row &card, int index)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("history-card"));
    frame->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("history-card")));
    auto *row = new QHBoxLayout(frame);

    const QString category = RowValue::text(card, QStringLiteral("service_category"));
    auto *avatar = MaterialIcons::label(QStringLiteral("build"), ThemePalette::color(ThemeColor::OnPrimary), 22,
                                        QStringLiteral("\u2692"), frame);
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 20 on a 40 by 40 label makes a circle, filled with the category's colour.
    avatar->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 20px;").arg(JobCardColors::category(category).name()));
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    row->addLayout(text, 1);
    const QString title = RowValue::text(card, QStringLiteral("job_card_number"));
    QString subtitle = category + QStringLiteral(" \u2022 ") + RowValue::text(card, QStringLiteral("job_status")) +
                       QLatin1Char('\n') + RowValue::text(card, QStringLiteral("product_or_project"));
    // The trimmed text is used only for the test, so a serial number of spaces adds no line. The
    // complaint line is added even when it is blank.
    const QString serial = RowValue::trimmedText(card, QStringLiteral("serial_number"));
    if (!serial.isEmpty())
        subtitle += QStringLiteral("\nSerial Number: ") + RowValue::text(card, QStringLiteral("serial_number"));
    subtitle += QStringLiteral("\nComplaint: ") + RowValue::text(card, QStringLiteral("complaint"));

    auto *button = new QPushButton(title, frame);
    button->setObjectName(QStringLiteral("history-row-%1").arg(index));
    button->setFlat(true);
    ThemePalette::applyFont(button, ThemeFont::CardHeading, true);
    button->setStyleSheet(QStringLiteral("text-align: left;"));
    button->setCursor(Qt::PointingHandCursor);
    // Captures the index and not `card`, which refers to the caller's list. m_chosen is set before
    // accept(), because the caller may read chosen() as soon as the dialog closes.
    connect(button, &QPushButton::clicked, this, [this, index] {
        m_chosen = m_cards.value(index);
        accept();
    });
    m_buttons.append(button);
    text->addWidget(button);
    auto *details = new QLabel(subtitle, frame);
    details->setWordWrap(true);
    text->addWidget(details);
    QStringList shown{title, subtitle};

    // Only categories that the credential rules support get this block. The summary loads by the
    // card's id and belongs to the frame. Just its heading is recorded, so such a row lists three
    // texts and the others two.
    if (JobCardCredentialRules::supports(category)) {
        auto *heading = new QLabel(ServiceJobCardCredentialSummary::kHeading, frame);
        ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
        heading->setStyleSheet(ThemePalette::textStyle(ThemeColor::PrimaryDark));
        text->addWidget(heading);
        text->addWidget(new ServiceJobCardCredentialSummary(
            session, database, RowValue::integer(card, QStringLiteral("id")), category, frame));
        shown.append(ServiceJobCardCredentialSummary::kHeading);
    }
    row->addWidget(MaterialIcons::label(QStringLiteral("chevron_right"), ThemePalette::color(ThemeColor::TextMuted), 24,
                                        QStringLiteral(">"), frame),
                   0, Qt::AlignVCenter);
    // Done last, so that the credential heading is included when there is one.
    m_rows.append(shown);
    return frame;
}

} // namespace erp

#include "moc_service_job_card_service_history.cpp"
