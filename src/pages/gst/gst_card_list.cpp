#include "pages/gst/gst_card_list.h"

#include "widgets/card_painter.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace erp {

namespace {

constexpr int kIconSize = 22;

class CardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int lines = 1 + index.data(GstCardList::LinesRole).toStringList().size();
        const int pad = ThemePalette::kSpaceMedium;
        return {option.rect.width(), lines * option.fontMetrics.lineSpacing() + 2 * pad + CardPainter::kMargin};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const int pad = ThemePalette::kSpaceMedium;
        const QRect card = CardPainter::drawCard(painter, option.rect);

        QRect inner = card.adjusted(pad, pad, -pad, -pad);
        const QColor accent = index.data(GstCardList::ColorRole).value<QColor>();
        const QString icon = index.data(GstCardList::IconRole).toString();
        if (!icon.isEmpty()) {
            const QPixmap pixmap =
                MaterialIcons::pixmap(icon, kIconSize, accent, painter->device()->devicePixelRatioF());
            painter->drawPixmap(QRect(inner.topLeft(), QSize(kIconSize, kIconSize)), pixmap);
            inner.setLeft(inner.left() + kIconSize + pad);
        }
        QFont bold = option.font;
        bold.setBold(true);
        const QString figure = index.data(GstCardList::FigureRole).toString();
        const int figureWidth = figure.isEmpty() ? 0 : QFontMetrics(bold).horizontalAdvance(figure) + pad;
        if (!figure.isEmpty()) {
            painter->setFont(bold);
            painter->setPen(accent.isValid() ? accent : option.palette.color(QPalette::Text));
            painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, figure);
        }
        const QRect textArea = inner.adjusted(0, 0, -figureWidth, 0);
        const int line = option.fontMetrics.lineSpacing();
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(bold);
        const QString title = index.data(GstCardList::TitleRole).toString();
        painter->drawText(QRect(textArea.left(), textArea.top(), textArea.width(), line), Qt::AlignLeft,
                          QFontMetrics(bold).elidedText(title, Qt::ElideRight, textArea.width()));
        painter->setFont(option.font);
        painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
        int top = textArea.top() + line;
        for (const QString &text : index.data(GstCardList::LinesRole).toStringList()) {
            painter->drawText(QRect(textArea.left(), top, textArea.width(), line), Qt::AlignLeft,
                              option.fontMetrics.elidedText(text, Qt::ElideRight, textArea.width()));
            top += line;
        }
        painter->restore();
    }
};

} // namespace

GstCardList::GstCardList(const QList<GstCard> &cards, QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("gstCardList"));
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
    setItemDelegate(new CardDelegate(this));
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
