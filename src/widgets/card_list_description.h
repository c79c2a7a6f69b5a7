#pragma once

#include "utils/row_value.h"
#include "widgets/theme_palette.h"

#include <QColor>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace erp {

// What a card list shows on each card, read from the row: the card's lines
// of text, figures with their captions, chips, and the buttons a click or a
// key can reach. `CardListDelegate` draws it and `CardList` lists it, so a
// new list page only says what its cards hold.
struct CardListDescription {
    using Text = std::function<QString(const QVariantMap &row)>;
    using Colour = std::function<QColor(const QVariantMap &row)>;
    using Shown = std::function<bool(const QVariantMap &row)>;
    using Reader = std::function<QVariantMap(const QModelIndex &index)>;

    // The action of a click on the card away from its buttons, or of Enter.
    static constexpr int kOpen = 0;

    // A column's text as stored; a theme colour for every row.
    static Text field(const QString &key)
    {
        return [key](const QVariantMap &row) { return RowValue::text(row, key); };
    }
    static Colour themed(ThemeColor colour)
    {
        return [colour](const QVariantMap &) { return ThemePalette::color(colour); };
    }

    enum class Leading {
        None,
        // The card's place in the shown list, in a tinted circle.
        Position,
        // The first letter of `initial`, in a round avatar.
        Initial,
        // `leadingIcon` in white on a circle of `leadingColour`.
        Icon,
        // `initial` as it is (a letter or a mark) in white on a circle of
        // `leadingColour`.
        Letter,
    };

    // A line of text; a line whose text is empty is left out.
    struct Line {
        Text text = {};
        Colour colour = {};
        bool bold = false;
        qreal scale = 1.0;
        // More than one: the text wraps to at most that many lines.
        int maxLines = 1;
        Qt::TextElideMode elide = Qt::ElideRight;
        // Drawn on the same line in the same font: at the card's right, or
        // right after the line's text when inline.
        Text trailing = {};
        Colour trailingColour = {};
        bool trailingInline = false;
        // The line's own text struck through where this holds (a cancelled
        // row's title).
        Shown struck = {};
    };

    // A caption over a value (and a note under it, e.g. "LOW").
    struct Figure {
        QString caption = {};
        Text value = {};
        Colour colour = {};
        Text note = {};
    };

    // A rounded, tinted label; an empty text is left out. A chip with an
    // action asks for it when clicked.
    struct Chip {
        Text text = {};
        Colour colour = {};
        int action = -1;
        // Also outlined in its colour.
        bool outlined = false;
    };

    // A button on the card: with a text, an outlined button at the card's
    // bottom right (with its icon, if any); without, an icon at its top right.
    struct Action {
        int id = kOpen;
        QString icon = {};
        QString text = {};
        QString toolTip = {};
        Colour colour = {};
        Shown shown = {};
        // A text button filled with its colour (the card's main action).
        bool filled = false;
    };

    Leading leading = Leading::None;
    Text initial = {};
    QString leadingIcon = {};
    // The icon by the row, where it differs from card to card (none: no
    // leading circle on that card).
    Text leadingIconOf = {};
    Colour leadingColour = {};
    // The leading circle as a button of its own: a click on it asks for this
    // action (-1: it opens the card as the rest does), and its tooltip.
    int leadingAction = -1;
    Text leadingToolTip = {};
    QList<Line> lines;
    // In a row under the lines; one under the other on a card narrower
    // than `figuresInRowWidth`.
    QList<Figure> figures;
    int figuresInRowWidth = 0;
    // Lines under the figures.
    QList<Line> footer;
    // A figure in its own column at the card's right (with no caption row
    // when its caption is empty).
    std::optional<Figure> side;
    // Chips at the card's top right, over the side figure (a status), the
    // first rightmost.
    QList<Chip> badges;
    QList<Chip> chips;
    // The chips stand in a row after this many lines (and the lines after
    // them take the card's whole width, under the leading circle); -1: on
    // the bottom row with the text buttons.
    int chipsAfterLine = -1;
    QList<Action> actions;
    // Text buttons stand in their order at the card's left (before the
    // chips) instead of at its right.
    bool buttonsAtLeft = false;
    // Icon buttons stand at the card's bottom right instead of its top right.
    bool iconsAtBottom = false;
    // The tooltip over the card away from its buttons (none when empty).
    Text toolTip = {};
    // The card is never lower than this.
    int minimumHeight = 0;
    // Reads a card's values from its index, for a model without
    // `PagedTableModel::RowRole` (one that answers roles of its own); a row
    // it reads as empty draws no card (a list's footer that holds a button).
    Reader row = {};
};

} // namespace erp
