/*
 * Lays out one history record as rows of label and value, in a column that can be extended after
 * construction. The constructor adds the plain rows and a closing note; setLogins() and
 * setLeadNumber() then insert their parts just before that note, whose position marks the
 * insertion point. Secrets start masked and are switched by toggle buttons that hold their state
 * in the widgets. The sheet opens nothing itself: the CRM button sets a flag and accepts, and the
 * caller asks openCrmChosen().
 */
#include "pages/customer/customer_history_sheet.h"

#include "widgets/material_icons.h"
#include "widgets/pattern_lock_preview.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kWidth = 520;
constexpr int kPatternSide = 190;

// Keeps the icon and the tooltip in step with the state, and both name the next action: while the
// value is shown, the button offers "Hide".
void setReveal(QToolButton *button, bool shown)
{
    const QString tip = shown ? QStringLiteral("Hide") : QStringLiteral("Show");
    MaterialIcons::setButtonIcon(button, shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                 ThemePalette::color(ThemeColor::TextSecondary), tip);
    button->setToolTip(tip);
}

} // namespace

CustomerHistorySheet::CustomerHistorySheet(const QString &title, const QList<Line> &lines, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("customer-history-sheet"));
    setWindowTitle(title);
    setMinimumWidth(kWidth);
    auto *outer = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("sheet-title"));
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    outer->addWidget(heading);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Lines given here are built without a reveal control, so one marked secret stays masked for
    // good. Secrets that may be revealed have to come through setLogins().
    for (const Line &line : lines)
        m_column->addWidget(lineWidget(line, false));
    m_footer = new QLabel(QStringLiteral("Use the dedicated module to edit or print this record."), body);
    m_footer->setObjectName(QStringLiteral("sheet-note"));
    m_footer->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    m_column->addWidget(m_footer);
    m_column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    resize(kWidth, 520);
}

QWidget *CustomerHistorySheet::lineWidget(const Line &line, bool canReveal)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("sheet-line"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *label = new QLabel(line.label, row);
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    label->setMinimumWidth(200);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
    // A blank value is shown as "-" even when it is secret, and gets no reveal button: there is
    // nothing to hide, and bullets would suggest that a value exists.
    const bool empty = line.value.trimmed().isEmpty();
    const bool masked = line.secret && !empty;
    auto *value = new QLabel(empty ? QStringLiteral("-") : (masked ? kMasked : line.value), row);
    value->setObjectName(QStringLiteral("value-") + line.label);
    value->setWordWrap(true);
    // Masked text cannot be selected. The toggle below changes this together with the text, so
    // selection is possible only while the real value is shown.
    value->setTextInteractionFlags(masked ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    layout->addWidget(value, 1);
    if (masked && canReveal) {
        auto *reveal = new QToolButton(row);
        reveal->setObjectName(QStringLiteral("reveal-") + line.label);
        reveal->setAutoRaise(true);
        reveal->setCheckable(true);
        // Set by hand because toggled() fires only on a change, and the button starts unchecked.
        setReveal(reveal, false);
        // Copied for the slot, since the line belongs to the caller's list and may be gone by the
        // time of the click.
        const QString secret = line.value;
        connect(reveal, &QToolButton::toggled, value, [value, reveal, secret](bool shown) {
            value->setText(shown ? secret : kMasked);
            value->setTextInteractionFlags(shown ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
            setReveal(reveal, shown);
        });
        layout->addWidget(reveal);
    }
    return row;
}

// Each call adds to the column and removes nothing, so calling it twice would show the logins
// twice. When the details are unavailable, one error note replaces both the rows and the pattern,
// whatever else was passed.
void CustomerHistorySheet::setLogins(const QList<Line> &logins, const QList<int> &pattern, bool canReveal,
                                     bool unavailable)
{
    // Inserting at the note's index pushes the note down, and stepping the index keeps the order.
    // With three plain rows the note is at 3: two logins go to 3 and 4, the divider to 5, the
    // heading to 6 and the preview to 7, leaving the note at 8.
    int at = m_column->indexOf(m_footer);
    if (unavailable) {
        auto *note = new QLabel(kLoginUnavailable, this);
        note->setObjectName(QStringLiteral("login-unavailable"));
        note->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
        m_column->insertWidget(at, note);
        return;
    }
    for (const Line &line : logins)
        m_column->insertWidget(at++, lineWidget(line, canReveal));
    if (pattern.isEmpty())
        return;
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    m_column->insertWidget(at++, divider);
    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Pattern"), this);
    ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
    heading->addWidget(title);
    heading->addStretch(1);
    auto *preview = new PatternLockPreview(pattern, kPatternSide, this);
    preview->setObjectName(QStringLiteral("pattern-preview"));
    // Hidden explicitly, so it takes no room in the column and stays hidden when the sheet opens.
    // Without the right to reveal there is no button to show it, and only the "Pattern" heading
    // tells that one is recorded.
    preview->setVisible(false);
    if (canReveal) {
        auto *reveal = new QToolButton(this);
        reveal->setObjectName(QStringLiteral("reveal-Pattern"));
        reveal->setAutoRaise(true);
        reveal->setCheckable(true);
        setReveal(reveal, false);
        connect(reveal, &QToolButton::toggled, preview, [preview, reveal](bool shown) {
            preview->setVisible(shown);
            setReveal(reveal, shown);
        });
        heading->addWidget(reveal);
    }
    m_column->insertLayout(at++, heading);
    m_column->insertWidget(at, preview, 0, Qt::AlignHCenter);
}

// An empty number changes nothing and leaves the closing note in view.
void CustomerHistorySheet::setLeadNumber(const QString &leadNumber)
{
    if (leadNumber.isEmpty())
        return;
    auto *open = new QPushButton(QStringLiteral("Open lead in CRM"), this);
    open->setObjectName(QStringLiteral("open-lead-in-crm"));
    connect(open, &QPushButton::clicked, this, [this] {
        // Set before accept(), so that code reacting to the accepted dialog already sees the
        // choice.
        m_openCrm = true;
        accept();
    });
    m_column->insertWidget(m_column->indexOf(m_footer), open);
    // Hidden but not removed: the note stays in the layout, so indexOf() still finds it and
    // setLogins() works before or after this call.
    m_footer->hide();
}

} // namespace erp

#include "moc_customer_history_sheet.cpp"
