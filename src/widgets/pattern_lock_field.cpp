/*
 * Turns mouse and touch input on the grid into an ordered list of points from 1 to 9, and redraws
 * everything from that list. The grid is a plain widget whose events are handled in this field's
 * event filter, painting included. Gestures go through pointerDown() or pointerMove() to
 * commitNodes(); undo() and clear() edit the list themselves. User edits end in changed(), which
 * refreshes first and then tells the host, while setPoints() refreshes without telling it.
 * refresh() derives texts, visibility, grid size and painter from the current state, so it can run
 * at any time.
 */
#include "widgets/pattern_lock_field.h"

#include "models/service/job_card_credential_rules.h"
#include "widgets/material_icons.h"
#include "widgets/pattern_lock_geometry.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QTouchEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace erp {

namespace {

constexpr int kNarrowMinimumSide = 240;
constexpr int kNarrowMaximumSide = 300;
constexpr int kChipIconSize = 16;
// Half the chip's height: a pill. Qt draws a larger radius as square corners.
constexpr int kChipRadius = 13;

QPushButton *textButton(const QString &text, const QString &icon, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    MaterialIcons::setButtonIcon(button, icon, ThemePalette::color(ThemeColor::Primary), QString());
    return button;
}

} // namespace

PatternLockField::PatternLockField(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceSmall);

    auto *titleRow = new QHBoxLayout();
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setObjectName(QStringLiteral("pattern-title"));
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_titleLabel->setWordWrap(true);
    titleRow->addWidget(m_titleLabel, 1);
    m_wideClear = textButton(QStringLiteral("CLEAR"), QStringLiteral("refresh"), QStringLiteral("pattern-clear"), this);
    titleRow->addWidget(m_wideClear);
    layout->addLayout(titleRow);

    m_narrowButtons = new QWidget(this);
    auto *buttonRow = new QHBoxLayout(m_narrowButtons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_undo = textButton(QStringLiteral("UNDO LAST"), QStringLiteral("undo"), QStringLiteral("pattern-undo"),
                        m_narrowButtons);
    m_narrowClear = textButton(QStringLiteral("CLEAR"), QStringLiteral("refresh"),
                               QStringLiteral("pattern-narrow-clear"), m_narrowButtons);
    buttonRow->addWidget(m_undo, 1);
    buttonRow->addWidget(m_narrowClear, 1);
    layout->addWidget(m_narrowButtons);

    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("pattern-help"));
    m_help->setWordWrap(true);
    m_help->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    layout->addWidget(m_help);

    // The grid is placed by hand inside a strip as wide as the field, so its
    // own side never holds the field (and the window) wider than needed.
    m_gridArea = new QWidget(this);
    m_gridArea->installEventFilter(this);
    m_grid = new QWidget(m_gridArea);
    m_grid->setObjectName(QStringLiteral("pattern-grid"));
    // Without this attribute Qt would deliver a finger only as synthesized mouse events.
    m_grid->setAttribute(Qt::WA_AcceptTouchEvents);
    m_grid->installEventFilter(this);
    layout->addWidget(m_gridArea);

    m_chips = new QWidget(this);
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(ThemePalette::kSpaceSmall);
    // The stretches before and after the chips keep them centred; addChip() appends to this
    // layout, so the calls below set their order.
    chipRow->addStretch(1);
    m_startChip = addChip(m_chips, QStringLiteral("play_arrow"));
    m_endChip = addChip(m_chips, QStringLiteral("flag"));
    m_countChip = addChip(m_chips, QStringLiteral("touch_app"));
    chipRow->addStretch(1);
    layout->addWidget(m_chips);

    m_sequence = new QLabel(this);
    m_sequence->setObjectName(QStringLiteral("pattern-sequence"));
    m_sequence->setAlignment(Qt::AlignCenter);
    m_sequence->setWordWrap(true);
    layout->addWidget(m_sequence);

    connect(m_wideClear, &QPushButton::clicked, this, [this] { clear(); });
    connect(m_narrowClear, &QPushButton::clicked, this, [this] { clear(); });
    connect(m_undo, &QPushButton::clicked, this, [this] { undo(); });
    // Gives the labels and buttons a first state. The window width may not be final yet, so
    // showEvent() does it again.
    refresh();
}

// The row must already have its QHBoxLayout, because the new chip is added to it through an
// unchecked cast.
PatternLockField::Chip PatternLockField::addChip(QWidget *row, const QString &icon)
{
    Chip chip;
    chip.frame = new QFrame(row);
    chip.frame->setObjectName(QStringLiteral("pattern-chip"));
    // The rule names the object because QLabel is a QFrame too: a bare QFrame rule would also
    // style the icon and text inside the chip.
    chip.frame->setStyleSheet(QStringLiteral("QFrame#pattern-chip { background: %1; border-radius: %2px; }")
                                  .arg(ThemePalette::css(ThemeColor::PrimaryLight))
                                  .arg(kChipRadius));
    auto *layout = new QHBoxLayout(chip.frame);
    layout->setContentsMargins(ThemePalette::kSpaceMedium, 6, ThemePalette::kSpaceMedium, 6);
    layout->setSpacing(ThemePalette::kSpaceTight);
    layout->addWidget(
        MaterialIcons::label(icon, ThemePalette::color(ThemeColor::PrimaryDark), kChipIconSize, QString(), chip.frame));
    chip.text = new QLabel(chip.frame);
    QFont bold = chip.text->font();
    bold.setBold(true);
    chip.text->setFont(bold);
    chip.text->setStyleSheet(ThemePalette::textStyle(ThemeColor::PrimaryDark));
    layout->addWidget(chip.text);
    static_cast<QHBoxLayout *>(row->layout())->addWidget(chip.frame);
    return chip;
}

void PatternLockField::setSide(qreal side)
{
    m_side = side;
    refresh();
}

void PatternLockField::setPoints(const QList<int> &points)
{
    const QList<int> normalized = JobCardCredentialRules::normalizePattern(points);
    // A host that passes the same pattern back from its change handler stops here, so the stroke
    // in progress keeps its last position.
    if (normalized == m_pattern)
        return;
    m_pattern = normalized;
    // The old position belonged to the replaced pattern. The next move tests only the point under
    // it, not a line from there.
    m_lastDrag.reset();
    refresh();
}

bool PatternLockField::isNarrow() const
{
    // Measures the whole window, not the field, so a slim field in a wide window keeps the wide
    // form.
    return window()->width() < kNarrowWindowWidth;
}

bool PatternLockField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid)
        return handleGridEvent(event) || QWidget::eventFilter(watched, event);
    // The window is watched as well because its width can cross the limit, say from 640 to 590,
    // while the field's own size stays the same.
    if ((watched == m_watchedWindow || watched == m_gridArea) && event->type() == QEvent::Resize)
        refresh();
    return QWidget::eventFilter(watched, event);
}

bool PatternLockField::handleGridEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(m_grid);
        m_painter.paint(painter, m_grid->size());
        // Reporting the event as handled keeps the grid's own paint handler from running after
        // this one.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            pointerDown(mouse->position());
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() & Qt::LeftButton)
            pointerMove(mouse->position());
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Ends the stroke, so the next one is not joined to it by a line across the grid.
        m_lastDrag.reset();
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (!touch->points().isEmpty()) {
            // Only the first finger draws; further ones are ignored.
            const QPointF position = touch->points().constFirst().position();
            if (event->type() == QEvent::TouchBegin)
                pointerDown(position);
            else
                pointerMove(position);
        }
        // An unaccepted TouchBegin would cost the updates that follow and could bring the same
        // touch back as mouse events.
        event->accept();
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        m_lastDrag.reset();
        event->accept();
        return true;
    default:
        return false;
    }
}

void PatternLockField::pointerDown(const QPointF &position)
{
    // The event filter sees input before the grid's own handling, so the disabled state has to be
    // checked here.
    if (!isEnabled())
        return;
    // Stored before the commit: if the host's handler replaces the pattern, setPoints() clears
    // this position and that stays in force.
    m_lastDrag = position;
    if (const std::optional<int> hit = PatternLockGeometry(m_grid->size(), isNarrow()).hitNode(position))
        commitNodes({*hit});
}

void PatternLockField::pointerMove(const QPointF &position)
{
    if (!isEnabled())
        return;
    const PatternLockGeometry geometry(m_grid->size(), isNarrow());
    // The position can be missing in mid-stroke, after the host changed the pattern or the field
    // was disabled and enabled again. Then only the point under the pointer counts.
    if (m_lastDrag) {
        commitNodes(geometry.nodesAlongSegment(*m_lastDrag, position));
    } else if (const std::optional<int> hit = geometry.hitNode(position)) {
        commitNodes({*hit});
    }
    // Moved on only after the segment was tested. A stroke through A, B and C thus tests A to B,
    // then B to C, with no gap between.
    m_lastDrag = position;
}

// Adds the candidates in stroke order and reports once for the whole batch. With pattern 1 and
// candidates 1, 5, 9, the first is skipped, the pattern becomes 1, 5, 9 and the host gets one
// call. A stroke that adds nothing makes no call.
void PatternLockField::commitNodes(const QList<int> &candidates)
{
    bool added = false;
    for (const int point : candidates) {
        if (point < 1 || point > 9 || m_pattern.contains(point))
            continue;
        m_pattern.append(point);
        added = true;
    }
    if (added)
        changed();
}

void PatternLockField::undo()
{
    if (!isEnabled() || m_pattern.isEmpty())
        return;
    m_pattern.removeLast();
    changed();
}

// There is no check for an empty pattern here; both clear buttons are disabled while it is empty.
void PatternLockField::clear()
{
    if (!isEnabled())
        return;
    m_pattern.clear();
    changed();
}

void PatternLockField::changed()
{
    // Refreshed before the host is told, so the field already shows the new pattern if the handler
    // opens a dialog or fails.
    refresh();
    if (!m_onChange)
        return;
    // The host's handler runs inside an input event: a failure is shown, not thrown.
    try {
        // The handler gets its own copy, because it may call setPoints() and replace m_pattern
        // while still reading the list.
        m_onChange(QList<int>(m_pattern));
    } catch (const std::exception &e) {
        ScreenFailure::show(this, e);
    }
}

// Needs no record of what changed, and it never calls the host. The order matters in one place:
// the grid's side is settled before the grid is placed.
void PatternLockField::refresh()
{
    const bool narrow = isNarrow();
    const bool enabled = isEnabled();
    const bool empty = m_pattern.isEmpty();

    m_wideClear->setVisible(!narrow);
    m_wideClear->setEnabled(enabled && !empty);
    // The row is hidden as a whole when the field is disabled, so its two buttons need to look
    // only at whether the pattern is empty.
    m_narrowButtons->setVisible(narrow && enabled);
    m_undo->setEnabled(!empty);
    m_narrowClear->setEnabled(!empty);

    if (!enabled)
        m_help->setText(QStringLiteral("Saved pattern. Arrows and numbers show the draw direction."));
    else if (narrow)
        m_help->setText(QStringLiteral("Easy mobile entry: tap points one by one in order, or drag across them. "
                                       "You can undo the last point."));
    else
        m_help->setText(QStringLiteral("Draw through 4 or more points. Arrows show direction; selected points show "
                                       "the draw order."));

    int side = qRound(m_side);
    if (narrow) {
        // Before the first layout the strip may have no width; the configured side stands in until
        // a resize brings the real one.
        const int available = m_gridArea->width() > 0 ? m_gridArea->width() : side;
        // With a side of 280 the bounds are 240 and 300: a strip of 200 gives 240, one of 270
        // gives 270 and one of 360 gives 300. A side of 320 raises the upper bound to 320. The
        // maximum also keeps the upper bound above the lower one, which std::clamp requires.
        side = std::clamp(available, kNarrowMinimumSide, std::max(qRound(m_side), kNarrowMaximumSide));
    }
    // In the narrow form only the smallest side is demanded, so the window can still shrink after
    // the grid has grown.
    m_gridArea->setMinimumWidth(narrow ? kNarrowMinimumSide : side);
    m_gridArea->setFixedHeight(side);
    // Centred in the strip: a width of 500 and a side of 280 put the left edge at 110.
    const QRect placed((m_gridArea->width() - side) / 2, 0, side, side);
    if (m_grid->geometry() != placed)
        m_grid->setGeometry(placed);

    m_chips->setVisible(narrow && !empty);
    m_sequence->setVisible(!empty);
    if (!empty) {
        m_startChip.text->setText(QStringLiteral("START %1").arg(m_pattern.first()));
        // With one point the start and the end are the same, so the end chip waits for a second.
        m_endChip.frame->setVisible(m_pattern.size() >= 2);
        m_endChip.text->setText(QStringLiteral("END %1").arg(m_pattern.last()));
        m_countChip.text->setText(QStringLiteral("%1 points").arg(m_pattern.size()));
        QStringList numbers;
        for (const int point : m_pattern)
            numbers.append(QString::number(point));
        m_sequence->setText(QStringLiteral("Pattern sequence: ") + numbers.join(QStringLiteral(" → ")));
    }

    // The painter is a snapshot of pattern and form. Comparing it with the current one avoids
    // repainting the grid on refreshes that change neither.
    const PatternLockPainter next(m_pattern, narrow);
    if (next.shouldRepaint(m_painter)) {
        m_painter = next;
        m_grid->update();
    }
}

// Also runs when a parent is enabled or disabled. The stroke is dropped, so enabling the field
// again cannot continue it from an old position.
void PatternLockField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_lastDrag.reset();
        refresh();
    }
}

void PatternLockField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

// By now the field is in its real window, so the window to watch and the form to use can be
// settled.
void PatternLockField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    refresh();
}

// Moves the event filter when the field is shown in a different window, so the old one no longer
// triggers refreshes. A field that is its own window needs no filter, as resizeEvent() covers it.
void PatternLockField::watchWindow()
{
    QWidget *current = window();
    if (current == m_watchedWindow || current == this)
        return;
    // The guarded pointer is null once the earlier window has been destroyed, and then there is no
    // filter to remove.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = current;
    current->installEventFilter(this);
}

} // namespace erp

#include "moc_pattern_lock_field.cpp"
