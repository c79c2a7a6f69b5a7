/*
 * Shows a scrolling list of cards through Qt's model and view classes. The list hands its count
 * and card-making function to a row model, and the delegate reads that model's roles through the
 * description built here, which gathers them into one map per row. The count is fixed when the
 * list is built, so another set of cards needs a new list.
 */
#include "pages/gst/gst_card_list.h"

#include "widgets/card_list_delegate.h"
#include "widgets/theme_palette.h"

#include <QAbstractListModel>

namespace erp {

namespace {

using Description = CardListDescription;

// The cards as rows, each made when asked for. The delegate asks for a
// card's roles one after another, so the last card made is kept.
class CardModel : public QAbstractListModel {
public:
    CardModel(int count, GstCardList::CardAt cardAt, QObject *parent)
        : QAbstractListModel(parent), m_count(count), m_cardAt(std::move(cardAt))
    {}

    // The list is flat: a valid parent is a card, and cards have no children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_count; }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_count)
            return {};
        const GstCard &card = cardOf(index.row());
        switch (role) {
        case GstCardList::TitleRole:
            return card.title;
        case GstCardList::LinesRole:
            return card.lines;
        case GstCardList::FigureRole:
            return card.figure;
        case GstCardList::ColorRole:
            return card.figureColor;
        case GstCardList::IconRole:
            return card.icon;
        case Qt::DisplayRole:
            // What a screen reader and a search read.
            return QStringList({card.title, card.lines.join(QLatin1Char('\n')), card.figure}).join(QLatin1Char('\n'));
        default:
            return {};
        }
    }

private:
    const GstCard &cardOf(int row) const
    {
        // m_cached belongs to row m_cachedRow, and -1 matches no real row, so the first request
        // makes a card. Reading five roles of row 7 calls m_cardAt once; asking for row 8 then
        // overwrites the card, so the returned reference holds only until another row is asked
        // for.
        if (row != m_cachedRow) {
            m_cached = m_cardAt(row);
            // Set after the card is made: if m_cardAt throws, the cache still names the row it
            // holds.
            m_cachedRow = row;
        }
        return m_cached;
    }

    int m_count = 0;
    GstCardList::CardAt m_cardAt;
    mutable int m_cachedRow = -1;
    mutable GstCard m_cached;
};

// A card's accent: its figure's and icon's colour.
QColor accentOf(const QVariantMap &card, const QColor &fallback)
{
    // A default QColor is invalid, so a card without a colour takes the fallback, which differs
    // between icon and figure.
    const QColor accent = card.value(QStringLiteral("colour")).value<QColor>();
    return accent.isValid() ? accent : fallback;
}

CardListDescription description()
{
    CardListDescription card;
    card.leading = Description::Leading::Icon;
    card.leadingIconOf = Description::field(QStringLiteral("icon"));
    card.leadingColour = [](const QVariantMap &row) { return accentOf(row, ThemePalette::color(ThemeColor::Primary)); };
    Description::Line title{Description::field(QStringLiteral("title"))};
    title.bold = true;
    Description::Line lines{Description::field(QStringLiteral("lines")),
                            Description::themed(ThemeColor::TextSecondary)};
    // The card's lines, one under the other.
    lines.maxLines = 12;
    card.lines = {title, lines};
    card.side = Description::Figure{{}, Description::field(QStringLiteral("figure")), [](const QVariantMap &row) {
                                        return accentOf(row, ThemePalette::color(ThemeColor::TextPrimary));
                                    }};
    // The keys have to match the names given to the fields above and read by accentOf.
    card.row = [](const QModelIndex &index) {
        return QVariantMap{
            {QStringLiteral("title"), index.data(GstCardList::TitleRole)},
            {QStringLiteral("lines"), index.data(GstCardList::LinesRole).toStringList().join(QLatin1Char('\n'))},
            {QStringLiteral("figure"), index.data(GstCardList::FigureRole)},
            {QStringLiteral("colour"), index.data(GstCardList::ColorRole)},
            {QStringLiteral("icon"), index.data(GstCardList::IconRole)}};
    };
    return card;
}

} // namespace

// The lambda keeps its own copy of the list, so the caller's may go; QList shares its data, which
// keeps the copy cheap.
GstCardList::GstCardList(const QList<GstCard> &cards, QWidget *parent)
    : GstCardList(
          static_cast<int>(cards.size()), [cards](int row) { return cards.at(row); }, parent)
{}

GstCardList::GstCardList(int count, CardAt cardAt, QWidget *parent)
    : QListView(parent), m_count(count), m_cardAt(std::move(cardAt))
{
    setObjectName(QStringLiteral("gst-card-list"));
    setItemDelegate(new CardListDelegate(description(), this));
    // Cards differ in height with their lines, so one card's size cannot stand for the rest.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // Batched and scrolling by pixel before the rows come: either set later
    // lays every card out at once (measuring each card's wrapped lines).
    setLayoutMode(QListView::Batched);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setModel(new CardModel(m_count, m_cardAt, this));
}

int GstCardList::cardCount() const
{
    return m_count;
}

// Makes the card anew on each call, apart from the model's cache; a row out of range gives an
// empty card.
GstCard GstCardList::card(int row) const
{
    return row >= 0 && row < m_count ? m_cardAt(row) : GstCard();
}

} // namespace erp

#include "moc_gst_card_list.cpp"
