/*
 * Shows a list of notes as cards in a modal window, or one centred message when the list is empty.
 * The constructor builds the whole window once and passes each row to noteCard, which returns the
 * card for the column and also records the lines it displayed in m_shown. The recorded lists
 * therefore follow the order of the rows given, and an empty input leaves none.
 */
#include "pages/services/service_job_card_note_history_dialog.h"

#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

ServiceJobCardNoteHistoryDialog::ServiceJobCardNoteHistoryDialog(const Rows &notes, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(kTitle);
    setModal(true);
    auto *title = new QLabel(kTitle, this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);

    QWidget *body = nullptr;
    if (notes.isEmpty()) {
        auto *empty = new QLabel(kEmpty, this);
        empty->setObjectName(QStringLiteral("note-history-empty"));
        empty->setAlignment(Qt::AlignCenter);
        body = empty;
    } else {
        // The list has no parent yet; setWidget below hands it to the scroll area, which then owns
        // and deletes it.
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        for (const Row &note : notes)
            column->addWidget(noteCard(note));
        // The stretch takes up spare height, so one or two cards keep their own size at the top.
        column->addStretch();
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        body = scroll;
    }
    // Both kinds of body get the same size, so the window is equally large with and without notes.
    body->setFixedSize(650, 500);

    m_addNote = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary)),
                                QStringLiteral("ADD NOTE"), this);
    m_close = new QPushButton(QStringLiteral("CLOSE"), this);
    // A push button in a dialog is auto-default unless told otherwise, and Enter could then press
    // one of these two.
    m_addNote->setAutoDefault(false);
    m_close->setAutoDefault(false);
    // kAddNote is 2, which exec can tell apart from Rejected (0) and Accepted (1).
    connect(m_addNote, &QPushButton::clicked, this, [this] { done(kAddNote); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_addNote);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addLayout(buttons);
}

QWidget *ServiceJobCardNoteHistoryDialog::noteCard(const Row &note)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("note-card"));
    // The style is built for this object name, so the name set above and the one passed here must
    // stay equal.
    card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("note-card")));
    auto *row = new QHBoxLayout(card);
    row->addWidget(MaterialIcons::label(QStringLiteral("phone"), ThemePalette::color(ThemeColor::Primary), 24,
                                        QStringLiteral("\u260E"), card),
                   0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    row->addLayout(text, 1);

    QStringList shown;
    // Adds a label and records the same text, so the card and its entry in shown can't differ.
    const auto addLine = [&](const QString &line, bool bold, bool small) {
        auto *label = new QLabel(line, card);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (bold)
            ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
        if (small) {
            ThemePalette::applyFont(label, ThemeFont::Fine, false);
            label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        }
        text->addWidget(label);
        shown.append(line);
    };
    // The type and the note are added even when blank, so they hold positions 0 and 1. The later
    // lines are optional: a note with only a creation time gives three entries, the third starting
    // with "Created: ".
    addLine(RowValue::text(note, QStringLiteral("note_type"), QStringLiteral("Phone")), true, false);
    addLine(RowValue::text(note, QStringLiteral("note")), false, false);
    const QString staff = RowValue::text(note, QStringLiteral("staff_name"));
    if (!staff.isEmpty())
        addLine(QStringLiteral("Staff: ") + staff, false, false);
    const QString followUp = RowValue::text(note, QStringLiteral("follow_up_date"));
    if (!followUp.isEmpty())
        addLine(QStringLiteral("Follow-up: ") + followUp, false, false);
    const QString created = RowValue::text(note, QStringLiteral("created_at"));
    if (!created.isEmpty())
        addLine(QStringLiteral("Created: ") + created, false, true);
    m_shown.append(shown);
    return card;
}

} // namespace erp

#include "moc_service_job_card_note_history_dialog.cpp"
