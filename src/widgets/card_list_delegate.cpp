/*
 * Lays out, paints and hit-tests one card per model row from a declarative description. Each
 * request builds a fresh layout from the option's rectangle and the row's values, so painting,
 * size hints, tooltips and clicks work from the same geometry. A placement object fills that
 * layout in fixed steps, from the leading circle down to the bottom row, each step narrowing or
 * extending what the next may use. Nothing is cached between calls. A click is turned into an
 * action id and leaves as a signal; an empty row map means there is no card to draw or hit.
 */
#include "widgets/card_list_delegate.h"

#include "widgets/card_painter.h"
#include "widgets/material_icons.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace erp {

namespace {

// The button, icon and chip heights are tied to offsets written out as plain numbers in
// placeBottomRow and paint, such as the 2 that centres icons on the button row. Change them
// together.
constexpr int kPad = 12;
constexpr int kAvatar = 42;
constexpr int kIconButton = 32;
constexpr int kIcon = 22;
constexpr int kButtonHeight = 28;
constexpr int kChipHeight = 24;
constexpr int kSideWidth = 96;
// Icon buttons are small: a click a little outside one still reaches it.
constexpr int kIconSlack = 6;

using Description = CardListDescription;

// A description may leave a colour function unset; the fallback then applies, so callers never
// invoke an empty function.
QColor colourOf(const Description::Colour &colour, const QVariantMap &row, const QColor &fallback)
{
    return colour ? colour(row) : fallback;
}

int lineHeight(const QFont &font)
{
    return QFontMetrics(font).height() + 4;
}

// A scale of exactly 1.0 leaves the size alone; otherwise the point size is multiplied, so 10
// points at 1.3 becomes 13.
QFont fontOf(const QFont &base, bool bold, qreal scale)
{
    QFont font = base;
    font.setBold(bold);
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// An action without a test of its own appears on every card.
bool isShown(const Description::Action &action, const QVariantMap &row)
{
    return !action.shown || action.shown(row);
}

// The text uses whatever font the painter holds, so the caller must set the one the chip was
// measured with. The fill is the chip's own colour at alpha 28 of 255, a light tint under
// full-strength text, and a radius of half the height rounds the ends completely.
void drawChip(QPainter *painter, const QRect &rect, const QString &text, const QColor &colour, bool outlined)
{
    painter->setPen(outlined ? QPen(colour) : QPen(Qt::NoPen));
    QColor fill = colour;
    fill.setAlpha(28);
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
    painter->setPen(colour);
    painter->drawText(rect, Qt::AlignCenter, text);
}

} // namespace

// The finished geometry of one card, in the same coordinates as the option's rectangle. It is a
// short-lived value: buttons point into the delegate's description, so a layout must not outlive
// it.
struct CardListDelegate::Layout {
    struct Text {
        QRect rect;
        QString text;
        QColor colour;
        QFont font;
        int flags = Qt::AlignLeft | Qt::AlignVCenter;
    };
    struct Chip {
        QRect rect;
        QString text;
        QColor colour;
        // -1 marks a chip that is plain text and does not react to clicks.
        int action = -1;
        bool outlined = false;
    };
    struct Button {
        QRect rect;
        const Description::Action *action = nullptr;
    };

    QRect card;
    QRect leading;
    QString leadingText;
    QList<Text> texts;
    QList<Chip> chips;
    QList<Button> buttons;
    int height = 0;
};

CardListDelegate::CardListDelegate(CardListDescription description, QObject *parent)
    : QStyledItemDelegate(parent), m_description(std::move(description))
{}

// The description may supply its own way to read a row; otherwise the map comes from the model's
// row role. Callers must handle an empty map before asking for a layout.
QVariantMap CardListDelegate::rowOf(const QModelIndex &index) const
{
    return m_description.row ? m_description.row(index) : index.data(PagedTableModel::RowRole).toMap();
}

// One card's layout worked out a part at a time, top to bottom: each step
// leaves where the next one starts (the text's left and right edges, the
// lowest point so far, the icons still to be placed).
struct CardListDelegate::Placement {
    // The description and the row are held by reference, so both must outlive the placement. The
    // members initialise in declaration order, which is why base has to be declared before bold
    // and line, both computed from it.
    Placement(const Description &card, const QStyleOptionViewItem &option, const QVariantMap &values)
        : description(card), row(values), base(option.font), bold(fontOf(base, true, 1.0)), line(lineHeight(base)),
          text(option.palette.color(QPalette::Text)), muted(ThemePalette::color(ThemeColor::TextSecondary))
    {
        out.card = CardPainter::cardIn(option.rect);
        left = out.card.left() + kPad;
        // This is where content may start, and it only grows from here as the steps find lower
        // edges.
        bottom = out.card.top() + kPad;
        right = out.card.right() - kPad;
        textRight = right;
        iconRight = right;
    }

    void placeLeading(int position);
    void placeTopIcons();
    void placeBadges();
    void placeSide();
    void placeLines(const QList<Description::Line> &lines, int lineWidth);
    void placeChipsUnderLines();
    void placeFigures();
    void placeBody();
    void placeBottomRow(int minimumBottom);

    const Description &description;
    const QVariantMap &row;
    const QFont base;
    const QFont bold;
    const int line;
    const QColor text;
    const QColor muted;
    Layout out;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int textRight = 0;
    int iconRight = 0;
    // Placed horizontally by placeTopIcons; with iconsAtBottom set they wait here until
    // placeBottomRow knows their height on the card.
    QList<Layout::Button> icons;
    int sideTop = 0;
    int sideBottom = 0;
    int y = 0;
    // How far right the lines' texts reach (a row of buttons may stand beside them).
    int linesRight = 0;
};

void CardListDelegate::Placement::placeLeading(int position)
{
    const QRect &card = out.card;
    switch (description.leading) {
    case Description::Leading::None:
        break;
    case Description::Leading::Position:
        // As CardPainter::drawPositionBadge draws it.
        out.leading = QRect(card.left() + 12, card.top() + 14, 30, 30);
        out.leadingText = QString::number(position + 1);
        break;
    case Description::Leading::Icon:
        // A row without an icon has no circle either.
        if (!(description.leadingIconOf ? description.leadingIconOf(row) : description.leadingIcon).isEmpty())
            out.leading = QRect(card.left() + kPad, card.top() + kPad, kAvatar, kAvatar);
        break;
    case Description::Leading::Letter:
        out.leading = QRect(card.left() + kPad, card.top() + kPad, kAvatar, kAvatar);
        out.leadingText = description.initial ? description.initial(row) : QString();
        break;
    case Description::Leading::Initial: {
        out.leading = QRect(card.left() + kPad, card.top() + kPad, kAvatar, kAvatar);
        const QString name = description.initial ? description.initial(row).trimmed() : QString();
        // A blank name still gets a mark, so the circle is never empty.
        out.leadingText = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
        break;
    }
    }
    if (!out.leading.isNull()) {
        // QRect::right() is the last pixel inside. With the card at x 0 a 42 pixel circle covers
        // 12 to 53, and the text starts at 65. Without a leading element the text keeps the card's
        // own padding.
        left = out.leading.right() + kPad;
        bottom = std::max(bottom, out.leading.bottom());
    }
}

// Icon buttons from the top right leftwards (placed at the bottom later when
// they stand there).
void CardListDelegate::Placement::placeTopIcons()
{
    for (const Description::Action &action : description.actions) {
        // An action with no text is an icon button; those with text are left to placeBottomRow.
        if (!action.text.isEmpty() || !isShown(action, row))
            continue;
        // The first action takes the rightmost place. With right at 387, the first icon starts at
        // 355 and the second at 319, which leaves 4 pixels between them and ends the text at 307.
        const QRect rect(iconRight - kIconButton, out.card.top() + kPad - 4, kIconButton, kIconButton);
        icons.append({rect, &action});
        iconRight = rect.left() - 4;
        // Icons bound for the bottom row take no width from the lines and no height at the top,
        // but iconRight still moves so that the bottom row can stay clear of them.
        if (!description.iconsAtBottom) {
            textRight = rect.left() - kPad;
            bottom = std::max(bottom, rect.bottom());
        }
    }
    if (!description.iconsAtBottom)
        out.buttons.append(icons);
    // The side column starts near the card's top unless a badge pushes it down; its lower edge
    // begins at the lowest point reached so far.
    sideTop = out.card.top() + 8;
    sideBottom = bottom;
}

void CardListDelegate::Placement::placeBadges()
{
    // Badges run leftwards from the top icons, or from the card's right padding when the icons
    // stand at the bottom.
    int badgeRight = description.iconsAtBottom ? right : iconRight;
    for (const Description::Chip &badge : description.badges) {
        const QString value = badge.text(row);
        if (value.isEmpty())
            continue;
        const QFontMetrics metrics(base);
        // The 20 leaves 10 pixels on either side of the text.
        const int badgeWidth = metrics.horizontalAdvance(value) + 20;
        const QRect rect(badgeRight - badgeWidth, out.card.top() + kPad, badgeWidth, kChipHeight);
        out.chips.append({rect, value, badge.colour(row), badge.action, badge.outlined});
        badgeRight = rect.left() - 6;
        // Each badge can only narrow the lines, never widen them past an icon or an earlier badge.
        textRight = std::min(textRight, rect.left() - 8);
        sideTop = rect.bottom() + 6;
        sideBottom = rect.bottom();
    }
}

void CardListDelegate::Placement::placeSide()
{
    if (!description.side)
        return;
    const Description::Figure &side = *description.side;
    QRect column(right - kSideWidth, sideTop, kSideWidth, line);
    // The lines give up the whole column from top to bottom, even where the side figure is shorter
    // than they are.
    textRight = std::min(textRight, column.left() - 8);
    if (!side.caption.isEmpty())
        out.texts.append({column, side.caption, muted, base, Qt::AlignCenter});
    else
        column.translate(0, -line);
    // The ratio adds 3 points whatever the base size is: 10 points give a scale of 1.3, hence 13.
    const QFont large = fontOf(base, true, (base.pointSizeF() + 3) / base.pointSizeF());
    const QRect figure = column.translated(0, line).adjusted(0, 0, 0, 6);
    const QColor colour = colourOf(side.colour, row, text);
    out.texts.append({figure, side.value(row), colour, large, Qt::AlignCenter});
    sideBottom = std::max(sideBottom, figure.bottom());
    const QString note = side.note ? side.note(row) : QString();
    if (!note.isEmpty()) {
        // The figure is 6 pixels taller than a line for its larger font; the note directly below
        // goes back to one line's height.
        const QRect noteRect = figure.translated(0, figure.height()).adjusted(0, 0, 0, -6);
        out.texts.append({noteRect, note, colour, bold, Qt::AlignHCenter | Qt::AlignTop});
        sideBottom = std::max(sideBottom, noteRect.bottom());
    }
}

// Appends the lines from y downwards and leaves y below the last one, so successive calls stack.
// It also widens linesRight, which later decides whether buttons fit beside the text. A line whose
// text is empty takes no height.
void CardListDelegate::Placement::placeLines(const QList<Description::Line> &lines, int lineWidth)
{
    for (const Description::Line &entry : lines) {
        const QString value = entry.text(row);
        if (value.isEmpty())
            continue;
        const QFont font = fontOf(base, entry.bold, entry.scale);
        const QFontMetrics metrics(font);
        const int height = lineHeight(font);
        int count = 1;
        if (entry.maxLines > 1) {
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, lineWidth, height * entry.maxLines), Qt::TextWordWrap, value);
            // Rounds the wrapped height up to whole lines: with a font height of 16, a needed
            // height of 33 gives (33 + 15) / 16 = 3, which a maxLines of 2 then cuts to 2.
            count = std::clamp((needed.height() + metrics.height() - 1) / metrics.height(), 1, entry.maxLines);
        }
        int textWidth = lineWidth;
        const QString trailing = entry.trailing ? entry.trailing(row) : QString();
        QRect trailingRect;
        if (!trailing.isEmpty()) {
            const int trailingWidth = metrics.horizontalAdvance(trailing) + 4;
            if (entry.trailingInline) {
                // Right after the line's own text, which keeps its room.
                textWidth = std::min(lineWidth, metrics.horizontalAdvance(value) + 4);
                trailingRect = QRect(left + textWidth + 12, y, std::max(0, lineWidth - textWidth - 12), height);
            } else {
                // A right-aligned trailing text is given its room first and the line's own text
                // gets the rest, but at least 40 pixels. In a 200 pixel line a trailing text 50
                // wide takes 54 from x 146, leaving 138 for the text and a gap of 8.
                textWidth = std::max(40, lineWidth - trailingWidth - 8);
                trailingRect = QRect(left + lineWidth - trailingWidth, y, trailingWidth, height);
            }
        }
        Layout::Text placed{QRect(left, y, textWidth, height * count), value, colourOf(entry.colour, row, text), font,
                            Qt::AlignLeft | Qt::AlignVCenter};
        if (entry.struck && entry.struck(row))
            placed.font.setStrikeOut(true);
        // Wrapped text is drawn from the top without an ellipsis and counts with its full
        // rectangle. A single line is elided and counts only as far as its visible text goes, so a
        // short line leaves room for buttons next to it.
        if (count > 1) {
            placed.flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
            linesRight = std::max(linesRight, placed.rect.right());
        } else {
            placed.text = metrics.elidedText(value, entry.elide, textWidth);
            linesRight = std::max(linesRight, left + metrics.horizontalAdvance(placed.text));
        }
        out.texts.append(placed);
        if (!trailing.isEmpty()) {
            const QString shown = metrics.elidedText(trailing, Qt::ElideRight, trailingRect.width());
            out.texts.append(
                {trailingRect, shown, colourOf(entry.trailingColour, row, text), font,
                 static_cast<int>((entry.trailingInline ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter)});
            // An inline trailing text counts up to its last visible character; a right-aligned one
            // always reaches the end of the line.
            linesRight =
                std::max(linesRight, entry.trailingInline ? trailingRect.left() + metrics.horizontalAdvance(shown)
                                                          : trailingRect.right());
        }
        y += height * count;
    }
}

// The chip row under the first lines and the leading circle; the lines after
// it take the card's whole width.
void CardListDelegate::Placement::placeChipsUnderLines()
{
    // The row must clear both the lines so far and the circle, whichever is lower, because it
    // starts at the card's left padding, underneath the circle.
    y = std::max(y, out.leading.isNull() ? y : out.leading.bottom()) + 6;
    const QFontMetrics chipMetrics(bold);
    int chipLeft = out.card.left() + kPad;
    for (const Description::Chip &chip : description.chips) {
        const QString value = chip.text(row);
        if (value.isEmpty())
            continue;
        // Measured in bold, the font paint picks for chips when chipsAfterLine is set.
        const QRect rect(chipLeft, y, chipMetrics.horizontalAdvance(value) + 2 * kPad, kChipHeight);
        out.chips.append({rect, value, chip.colour(row), chip.action, chip.outlined});
        chipLeft = rect.right() + 8;
    }
    // The row's height is kept even when every chip is empty. Moving left back to the padding is
    // what lets the following lines, figures and footer run under the circle.
    y += kChipHeight + 6;
    left = out.card.left() + kPad;
}

void CardListDelegate::Placement::placeFigures()
{
    if (description.figures.isEmpty())
        return;
    y += 8;
    const int fullWidth = right - left;
    const bool inRow = out.card.width() >= description.figuresInRowWidth;
    const int count = static_cast<int>(description.figures.size());
    // In a row the figures share the width evenly, 6 pixels of each block being the gap: 363
    // pixels for three figures give blocks of 121 with 115 used. On a narrower card they stack, so
    // the card's height depends on its width.
    const int blockWidth = inRow ? fullWidth / count : fullWidth;
    for (int i = 0; i < count; ++i) {
        const Description::Figure &figure = description.figures.at(i);
        const QRect block = inRow ? QRect(left + i * blockWidth, y, blockWidth - 6, 2 * line)
                                  : QRect(left, y + i * 2 * line, blockWidth, 2 * line);
        out.texts.append({QRect(block.left(), block.top(), block.width(), line), figure.caption, muted, base});
        out.texts.append({QRect(block.left(), block.top() + line, block.width(), line), figure.value(row),
                          colourOf(figure.colour, row, text), bold});
    }
    // Each figure is a caption line over a value line. With a line of 20, three figures add 40 in
    // a row and 120 when stacked.
    y += (inRow ? 1 : count) * 2 * line;
    // The figures take the card's width: a row of buttons never stands
    // beside them.
    linesRight = right;
}

// The lines, the chip row among them where it stands there, the figures and
// the footer, from the card's top down.
void CardListDelegate::Placement::placeBody()
{
    // The earlier steps have settled both edges by now; the 40 keeps a sliver of text on a very
    // narrow card.
    const int width = std::max(40, textRight - left);
    y = out.card.top() + kPad;
    linesRight = left;
    const int chipsAfter = description.chipsAfterLine;
    if (chipsAfter < 0 || chipsAfter >= description.lines.size()) {
        placeLines(description.lines, width);
    } else {
        placeLines(description.lines.mid(0, chipsAfter), width);
        placeChipsUnderLines();
        // The width is worked out here, after placeChipsUnderLines has moved left; taken earlier
        // it would still leave out the circle's column. These lines also run to the card's right
        // padding instead of stopping at textRight.
        placeLines(description.lines.mid(chipsAfter), right - left);
    }
    placeFigures();
    placeLines(description.footer, right - left);
    bottom = std::max(bottom, y);
}

// Chips and text buttons on one row: the buttons at the right (left of the
// icons that stand there), or in their order at the left before the chips.
void CardListDelegate::Placement::placeBottomRow(int minimumBottom)
{
    // Works in two passes: first the horizontal places, which give the row's leftmost point, then
    // the vertical one, which depends on whether that point clears the lines.
    const QFontMetrics metrics(base);
    const bool iconRow = description.iconsAtBottom && !icons.isEmpty();
    const int buttonsRight = iconRow ? iconRight - 4 : right;
    QList<Layout::Button> textButtons;
    int buttonsWidth = 0;
    for (const Description::Action &action : description.actions) {
        if (action.text.isEmpty() || !isShown(action, row))
            continue;
        // The extra width matches the insets in paint: 12 on either side of a plain label, or a 16
        // pixel icon starting at 8 with the label from 28.
        const int buttonWidth = metrics.horizontalAdvance(action.text) + (action.icon.isEmpty() ? 24 : 40);
        textButtons.append({QRect(0, 0, buttonWidth, kButtonHeight), &action});
        buttonsWidth += buttonWidth + 8;
    }
    // Each button was counted with a gap of 8 and the last one needs none, so 8 is given back.
    // Buttons of 80 and 100 sum to 196; ending at 387 they start at 199 and 287.
    int buttonLeft = description.buttonsAtLeft ? left : buttonsRight - buttonsWidth + 8;
    int rowLeft = iconRow ? iconRight : right;
    for (Layout::Button &button : textButtons) {
        button.rect.moveLeft(buttonLeft);
        rowLeft = std::min(rowLeft, buttonLeft);
        // The 9 is the gap of 8 plus one, since right() is the last pixel inside the button.
        buttonLeft = button.rect.right() + 9;
    }
    QList<Layout::Chip> chips;
    int chipLeft = description.buttonsAtLeft && !textButtons.isEmpty() ? buttonLeft : left;
    for (const Description::Chip &chip : description.chips) {
        const QString value = chip.text(row);
        // Chips that belong among the lines are not repeated in this row.
        if (value.isEmpty() || description.chipsAfterLine >= 0)
            continue;
        const QRect rect(chipLeft, 0, metrics.horizontalAdvance(value) + 20, kChipHeight);
        chips.append({rect, value, chip.colour(row), chip.action, chip.outlined});
        rowLeft = std::min(rowLeft, chipLeft);
        chipLeft = rect.right() + 8;
    }
    // With nothing for this row the card just has to contain the side column; layout applies the
    // minimum height itself.
    if (textButtons.isEmpty() && chips.isEmpty() && !iconRow) {
        bottom = std::max(bottom, sideBottom);
        return;
    }
    // A row that stays right of the lines stands under the side column,
    // beside them; a wider one takes a row of its own under everything.
    const bool beside = rowLeft >= linesRight + 16;
    // With bottom at 80, sideBottom at 60 and a low minimum, a row beside the lines ends at
    // max(80, 60 + 4 + 28) = 92, while one under everything ends at 80 + 4 + 28 = 112. The minimum
    // keeps the row at the foot of a card that is taller than its content.
    const int rowBottom = beside ? std::max({bottom, sideBottom + 4 + kButtonHeight, minimumBottom})
                                 : std::max(std::max(bottom, sideBottom) + 4 + kButtonHeight, minimumBottom);
    for (Layout::Button &button : textButtons) {
        button.rect.moveBottom(rowBottom);
        out.buttons.append(button);
    }
    if (iconRow) {
        for (Layout::Button &icon : icons) {
            // Icons are 4 pixels taller than buttons and chips 4 shorter, so moving them 2 down
            // and 2 up puts all three on one centre line.
            icon.rect.moveBottom(rowBottom + 2);
            out.buttons.append(icon);
        }
    }
    for (Layout::Chip &chip : chips) {
        chip.rect.moveBottom(rowBottom - (kButtonHeight - kChipHeight) / 2);
        out.chips.append(chip);
    }
    bottom = rowBottom;
}

// The order of the steps is binding. Icons set the edge badges start from, badges set where the
// side column starts, all three narrow the lines, and the bottom row needs the final extents of
// lines and side column.
CardListDelegate::Layout CardListDelegate::layout(const QStyleOptionViewItem &option, const QVariantMap &row,
                                                  int position) const
{
    Placement placing(m_description, option, row);
    placing.placeLeading(position);
    placing.placeTopIcons();
    placing.placeBadges();
    placing.placeSide();
    placing.placeBody();
    placing.placeBottomRow(placing.out.card.top() + m_description.minimumHeight - CardPainter::kMargin - kPad);
    // Measured from the top of the option's rectangle, so the result does not depend on the scroll
    // position. The 1 turns the last inner pixel into a height.
    placing.out.height =
        std::max(placing.bottom + kPad + CardPainter::kMargin / 2 - option.rect.top() + 1, m_description.minimumHeight);
    return placing.out;
}

// Buttons are searched before chips, and kOpen falls back to the whole card. A hidden action has
// no button in the layout and gives a null rectangle.
QRect CardListDelegate::actionRect(const QStyleOptionViewItem &option, const QVariantMap &row, int position,
                                   int action) const
{
    const Layout placed = layout(option, row, position);
    for (const Layout::Button &button : placed.buttons) {
        if (button.action->id == action)
            return button.rect;
    }
    for (const Layout::Chip &chip : placed.chips) {
        if (chip.action >= 0 && chip.action == action)
            return chip.rect;
    }
    return action == Description::kOpen ? placed.card : QRect();
}

// Returns the strings as laid out, so elided lines come back shortened. They are grouped by kind,
// not by position on the card, and icon buttons add nothing.
QStringList CardListDelegate::texts(const QStyleOptionViewItem &option, const QVariantMap &row, int position) const
{
    const Layout placed = layout(option, row, position);
    QStringList shown;
    if (!placed.leadingText.isEmpty())
        shown.append(placed.leadingText);
    for (const Layout::Text &text : placed.texts)
        shown.append(text.text);
    for (const Layout::Chip &chip : placed.chips)
        shown.append(chip.text);
    for (const Layout::Button &button : placed.buttons) {
        if (!button.action->text.isEmpty())
            shown.append(button.action->text);
    }
    return shown;
}

// Goes from the smallest target to the largest. A button under the pointer settles the answer even
// when its own tip is empty, so the card's tip does not show through it.
QString CardListDelegate::toolTipAt(const QStyleOptionViewItem &option, const QVariantMap &row, int position,
                                    const QPoint &at) const
{
    const Layout placed = layout(option, row, position);
    for (const Layout::Button &button : placed.buttons) {
        const QRect reach = button.action->text.isEmpty()
                                ? button.rect.adjusted(-kIconSlack, -kIconSlack, kIconSlack, kIconSlack)
                                : button.rect;
        if (reach.contains(at))
            return button.action->toolTip;
    }
    if (placed.leading.contains(at) && m_description.leadingToolTip)
        return m_description.leadingToolTip(row);
    if (placed.card.contains(at) && m_description.toolTip)
        return m_description.toolTip(row);
    return {};
}

QSize CardListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem sized = option;
    int width = option.rect.width();
    // The option may arrive without a usable width, yet wrapping and stacked figures need the real
    // one to give the right height, so the viewport's is used.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget); view && width <= 0)
        width = view->viewport()->width();
    // A height of 0 is enough because the placement steps read the card's top, sides and width,
    // never its bottom.
    sized.rect = QRect(0, 0, width, 0);
    const QVariantMap row = rowOf(index);
    // A row without a card keeps room for the button a list places on it.
    if (row.isEmpty())
        return {width, kButtonHeight + 2 * kPad};
    return {width, layout(sized, row, index.row()).height};
}

void CardListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap row = rowOf(index);
    if (row.isEmpty())
        return;
    const Layout placed = layout(option, row, index.row());
    painter->save();
    // The card under the pointer, or the one the keyboard stands on, is outlined.
    const bool marked = (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) != 0;
    // Drawn first, since everything after it goes on top of the card's background.
    CardPainter::drawCard(painter, option.rect, marked);

    const QColor primary = ThemePalette::color(ThemeColor::Primary);
    const QFont bold = fontOf(option.font, true, 1.0);
    if (!placed.leading.isNull()) {
        if (m_description.leading == Description::Leading::Position) {
            CardPainter::drawPositionBadge(painter, placed.card, index.row() + 1, bold);
        } else if (m_description.leading == Description::Leading::Letter) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(colourOf(m_description.leadingColour, row, primary));
            painter->drawEllipse(placed.leading);
            painter->setFont(bold);
            painter->setPen(ThemePalette::color(ThemeColor::OnPrimary));
            painter->drawText(placed.leading, Qt::AlignCenter, placed.leadingText);
        } else if (m_description.leading == Description::Leading::Icon) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(colourOf(m_description.leadingColour, row, primary));
            painter->drawEllipse(placed.leading);
            // The icon is 21 pixels, half the circle, and starts 10 up and left of the centre.
            const QSize size(kAvatar / 2, kAvatar / 2);
            const QString icon =
                m_description.leadingIconOf ? m_description.leadingIconOf(row) : m_description.leadingIcon;
            MaterialIcons::icon(icon, Qt::white)
                .paint(painter, QRect(placed.leading.center() - QPoint(kAvatar / 4, kAvatar / 4), size));
        } else {
            QColor fill = primary;
            fill.setAlpha(36);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawEllipse(placed.leading);
            painter->setFont(bold);
            painter->setPen(primary);
            painter->drawText(placed.leading, Qt::AlignCenter, placed.leadingText);
        }
    }
    for (const Layout::Text &text : placed.texts) {
        painter->setFont(text.font);
        painter->setPen(text.colour);
        painter->drawText(text.rect, text.flags, text.text);
    }
    // Chips under the lines were measured in bold and those in the bottom row in the plain font;
    // drawChip takes over the font set here.
    painter->setFont(m_description.chipsAfterLine >= 0 ? bold : option.font);
    for (const Layout::Chip &chip : placed.chips)
        drawChip(painter, chip.rect, chip.text, chip.colour, chip.outlined);
    painter->setFont(option.font);
    for (const Layout::Button &button : placed.buttons) {
        const Description::Action &action = *button.action;
        const QColor colour = colourOf(action.colour, row, primary);
        if (action.text.isEmpty()) {
            // The centre of an even-sized rectangle rounds down, to 15 in a 32 pixel button.
            // Stepping back 10 instead of 11 starts the 22 pixel icon at 5 and leaves 5 on the far
            // side as well.
            MaterialIcons::icon(action.icon, colour)
                .paint(painter,
                       QRect(button.rect.center() - QPoint(kIcon / 2 - 1, kIcon / 2 - 1), QSize(kIcon, kIcon)));
            continue;
        }
        painter->setPen(colour);
        painter->setBrush(action.filled ? QBrush(colour) : QBrush(Qt::NoBrush));
        // A one pixel outline straddles its path, so the half pixel inset keeps it inside the
        // button and sharp.
        painter->drawRoundedRect(QRectF(button.rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // The pen has to change before the icon is drawn, as the icon takes its colour from the
        // pen; on a filled button it would otherwise vanish into the background.
        if (action.filled)
            painter->setPen(ThemePalette::color(ThemeColor::OnPrimary));
        QRect label = button.rect.adjusted(12, 0, -12, 0);
        if (!action.icon.isEmpty()) {
            MaterialIcons::icon(action.icon, painter->pen().color())
                .paint(painter, QRect(button.rect.left() + 8, button.rect.top() + 6, 16, 16));
            label = button.rect.adjusted(28, 0, -8, 0);
        }
        painter->drawText(label, Qt::AlignCenter, action.text);
    }
    painter->restore();
}

bool CardListDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // Acts on the release of the left button inside a card. Other events, other buttons, rows
    // without a card and the margin around a card go to the base class.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // The position and the option's rectangle are both in viewport coordinates, so the layout can
    // be compared with it directly.
    const QPoint at = mouse->position().toPoint();
    const QVariantMap values = rowOf(index);
    if (values.isEmpty())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const Layout placed = layout(option, values, index.row());
    if (mouse->button() != Qt::LeftButton || !placed.card.contains(at))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Starts from opening the card and lets each later test override it: the circle, then chips,
    // then buttons. Where areas overlap, a button therefore wins over a chip and a chip over the
    // card.
    int action = Description::kOpen;
    if (m_description.leadingAction >= 0 && placed.leading.contains(at))
        action = m_description.leadingAction;
    for (const Layout::Chip &chip : placed.chips) {
        if (chip.action >= 0 && chip.rect.contains(at))
            action = chip.action;
    }
    for (const Layout::Button &button : placed.buttons) {
        const QRect reach = button.action->text.isEmpty()
                                ? button.rect.adjusted(-kIconSlack, -kIconSlack, kIconSlack, kIconSlack)
                                : button.rect;
        if (reach.contains(at))
            action = button.action->id;
    }
    // The action id is captured by value, so the callback needs nothing from the local layout.
    CardPainter::afterClick(this, index,
                            [this, action](const QModelIndex &row) { Q_EMIT actionRequested(row, action); });
    return true;
}

bool CardListDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QVariantMap row = rowOf(index);
    const QString tip = row.isEmpty() ? QString() : toolTipAt(option, row, index.row(), event->pos());
    // Hiding is explicit so that a tip from a button does not linger once the pointer is over a
    // spot without one.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

} // namespace erp

#include "moc_card_list_delegate.cpp"
