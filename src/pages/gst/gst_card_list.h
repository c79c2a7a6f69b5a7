#pragma once

#include <QColor>
#include <QListView>
#include <QString>
#include <QStringList>

#include <functional>

namespace erp {

// One card of a compact GST list: a bold title, lines below it, a bold
// figure on the right and an optional leading icon, all in one colour.
struct GstCard {
    QString title;
    QStringList lines;
    QString figure;
    QColor figureColor;
    QString icon;
};

// The compact tabs' scrolling lists of cards, painted by one delegate so a
// period of thousands of bills costs no widget per row. A card is made from
// its row only when it is measured or drawn: a year's register is some
// 40,000 cards, which the window's thread would otherwise format at once.
class GstCardList : public QListView {
    Q_OBJECT

public:
    enum Role { TitleRole = Qt::UserRole + 1, LinesRole, FigureRole, ColorRole, IconRole };
    using CardAt = std::function<GstCard(int row)>;

    explicit GstCardList(const QList<GstCard> &cards, QWidget *parent = nullptr);
    // `count` cards, the card of each row made by `cardAt`.
    GstCardList(int count, CardAt cardAt, QWidget *parent = nullptr);

    int cardCount() const;
    GstCard card(int row) const;

private:
    int m_count = 0;
    CardAt m_cardAt;
};

} // namespace erp
