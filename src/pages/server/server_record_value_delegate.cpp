/*
 * Measures and paints record pieces with matching recursions, so that the height a row is given
 * fits what is drawn in it. heightOf() and columnHeight() call each other down through nested
 * cards, and paintPiece() walks the same tree, placing inner pieces by heightOf(). sizeHint()
 * stores a row's height in the piece for the width it was measured at, and paint() draws into the
 * cell the view made from it. An inset, gap or font changed on one side must change on the other.
 */
#include "pages/server/server_record_value_delegate.h"

#include "pages/server/server_record_value_model.h"
#include "widgets/card_painter.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

#include <limits>

namespace erp {

namespace {

// A card's outline, and the room between it and the card's lines.
constexpr int kBorder = 1;
// Taken off both sides at each level of nesting: the text in a card within a card has 4 *
// kCardSide less width than the row.
constexpr int kCardSide = kBorder + ThemePalette::kSpaceMedium;
constexpr int kCardEnd = kBorder + ThemePalette::kSpaceSmall;
// Shared by measuring and drawing. With different flags the text could wrap at other places than
// its height allows for.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

struct Fonts {
    QFont line;
    QFont heading;

    explicit Fonts(const QFont &base) : line(base), heading(ThemePalette::font(base, ThemeFont::CardHeading))
    {
        heading.setBold(true);
    }
};

// Declared ahead because heightOf() and columnHeight() call each other.
int columnHeight(const std::vector<ServerRecordPiece> &pieces, int width, const Fonts &fonts);

// For a card with two lines of 20 pixels this gives 2 * kCardEnd + 20 + kSpaceTight + 20; a card
// without pieces is 2 * kCardEnd high.
int heightOf(const ServerRecordPiece &piece, int width, const Fonts &fonts)
{
    if (piece.kind == ServerRecordPiece::Kind::Card)
        return 2 * kCardEnd + columnHeight(piece.inside, width - 2 * kCardSide, fonts);
    const QFont &font = piece.kind == ServerRecordPiece::Kind::Heading ? fonts.heading : fonts.line;
    // The huge height lets the text wrap to as many lines as it needs, and half the int maximum
    // leaves room for sums on the rectangle. Nesting in a narrow view can bring the width to zero
    // or below, hence the minimum of 1.
    const QRect room(0, 0, std::max(1, width), std::numeric_limits<int>::max() / 2);
    return QFontMetrics(font).boundingRect(room, kTextFlags, piece.text).height();
}

int columnHeight(const std::vector<ServerRecordPiece> &pieces, int width, const Fonts &fonts)
{
    int height = 0;
    for (const ServerRecordPiece &piece : pieces)
        height += heightOf(piece, width, fonts) + ThemePalette::kSpaceTight;
    // The loop adds a gap after each piece, so the last one comes off again: three pieces have two
    // gaps. Without the check an empty column would have a negative height.
    return pieces.empty() ? 0 : height - ThemePalette::kSpaceTight;
}

void paintPiece(QPainter *painter, const QRect &rect, const ServerRecordPiece &piece, const Fonts &fonts,
                const QColor &text, bool selected)
{
    if (piece.kind != ServerRecordPiece::Kind::Card) {
        painter->setFont(piece.kind == ServerRecordPiece::Kind::Heading ? fonts.heading : fonts.line);
        painter->setPen(text);
        painter->drawText(rect, kTextFlags, piece.text);
        return;
    }
    CardPainter::drawCardAt(painter, rect, selected);
    const QRect inner = rect.adjusted(kCardSide, kCardEnd, -kCardSide, -kCardEnd);
    int top = inner.top();
    for (const ServerRecordPiece &inside : piece.inside) {
        // Stored heights belong to the top-level pieces, which sizeHint() fills in; pieces inside
        // a card are measured again on each paint.
        const int height = heightOf(inside, inner.width(), fonts);
        // Selection is passed on as false, so a selected row marks its outer card and not the
        // cards nested in it.
        paintPiece(painter, QRect(inner.left(), top, inner.width(), height), inside, fonts, text, false);
        top += height + ThemePalette::kSpaceTight;
    }
}

} // namespace

ServerRecordValueDelegate::ServerRecordValueDelegate(int sideInset, QObject *parent)
    : QStyledItemDelegate(parent), m_side(sideInset)
{}

int ServerRecordValueDelegate::contentWidth(const QStyleOptionViewItem &option) const
{
    // A list view asks for sizes without a cell; the row is the viewport's width.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int cell = view ? view->viewport()->width() : option.rect.width();
    return std::max(1, cell - 2 * m_side);
}

QSize ServerRecordValueDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ServerRecordValueModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const ServerRecordPiece &piece = model->pieceAt(index.row());
    const int width = contentWidth(option);
    // A new piece starts with width -1, which contentWidth() cannot return as it is at least 1, so
    // its first request measures. Later requests at the same width reuse the height.
    if (piece.laidOutWidth != width) {
        piece.laidOutHeight = heightOf(piece, width, Fonts(option.font));
        piece.laidOutWidth = width;
    }
    // No width of its own: a row is as wide as the list.
    return {0, piece.laidOutHeight + ThemePalette::kSpaceTight};
}

void ServerRecordValueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ServerRecordValueModel *>(index.model());
    if (!model) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const ServerRecordPiece &piece = model->pieceAt(index.row());
    const Fonts fonts(option.font);
    // Takes off the gap that sizeHint() added below the row, leaving the piece the height it was
    // measured with.
    const QRect rect = option.rect.adjusted(m_side, 0, -m_side, -ThemePalette::kSpaceTight);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    // Until the view lays its rows out for a new width, a card keeps to its cell.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    // A card is told of the selection when it is drawn; a line or heading has no frame, so its
    // tint goes down before the text.
    if (selected && piece.kind != ServerRecordPiece::Kind::Card)
        painter->fillRect(rect, ThemePalette::color(ThemeColor::InfoTint));
    paintPiece(painter, rect, piece, fonts, option.palette.color(QPalette::WindowText), selected);
    painter->restore();
}

} // namespace erp

#include "moc_server_record_value_delegate.cpp"
