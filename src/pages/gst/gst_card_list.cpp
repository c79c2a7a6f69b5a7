#include "pages/gst/gst_card_list.h"

#include "widgets/card_list_delegate.h"
#include "widgets/theme_palette.h"

#include <QStandardItemModel>

namespace erp {

namespace {

using Description = CardListDescription;

// A card's accent: its figure's and icon's colour.
QColor accentOf(const QVariantMap &card, const QColor &fallback)
{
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

GstCardList::GstCardList(const QList<GstCard> &cards, QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("gst-card-list"));
    m_model = new QStandardItemModel(this);
    for (const GstCard &card : cards) {
        auto *item = new QStandardItem;
        item->setEditable(false);
        item->setData(card.title, TitleRole);
        item->setData(card.lines, LinesRole);
        item->setData(card.figure, FigureRole);
        item->setData(card.figureColor, ColorRole);
        item->setData(card.icon, IconRole);
        // What a screen reader and a search read.
        item->setData(
            QStringList({card.title, card.lines.join(QLatin1Char('\n')), card.figure}).join(QLatin1Char('\n')),
            Qt::DisplayRole);
        m_model->appendRow(item);
    }
    setModel(m_model);
    setItemDelegate(new CardListDelegate(description(), this));
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setLayoutMode(QListView::Batched);
}

int GstCardList::cardCount() const
{
    return m_model->rowCount();
}

GstCard GstCardList::card(int row) const
{
    const QModelIndex index = m_model->index(row, 0);
    return {index.data(TitleRole).toString(), index.data(LinesRole).toStringList(), index.data(FigureRole).toString(),
            index.data(ColorRole).value<QColor>(), index.data(IconRole).toString()};
}

} // namespace erp

#include "moc_gst_card_list.cpp"
