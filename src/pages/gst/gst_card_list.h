#pragma once

#include <QColor>
#include <QListView>
#include <QString>
#include <QStringList>

class QStandardItemModel;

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
// period of thousands of bills costs no widget per row.
class GstCardList : public QListView {
    Q_OBJECT

public:
    enum Role { TitleRole = Qt::UserRole + 1, LinesRole, FigureRole, ColorRole, IconRole };

    explicit GstCardList(const QList<GstCard> &cards, QWidget *parent = nullptr);

    int cardCount() const;
    GstCard card(int row) const;

private:
    QStandardItemModel *m_model = nullptr;
};

} // namespace erp
