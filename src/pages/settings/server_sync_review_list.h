#pragma once

#include <QHash>
#include <QListView>

#include <functional>

namespace erp {

// The Review Cleanup list: thousands of cards, each with its own buttons.
// Rows are sized by arithmetic; a card's widgets are built only while its row
// is in view and dropped when it scrolls away, so a long list costs what a
// screenful costs.
class ServerSyncReviewList : public QListView {
    Q_OBJECT

public:
    // The height of a row at a card width; the card built for that row must
    // fit it.
    using Height = std::function<int(int row, int width)>;
    using Build = std::function<QWidget *(int row, int width)>;

    ServerSyncReviewList(Height height, Build build, QWidget *parent = nullptr);

    // Replaces every row; their cards are built again as they show.
    void setRowCount(int rows);
    int rowCount() const;
    int rowHeight(int row) const;
    // The card of a row in view, or none.
    QWidget *cardAt(int row) const;
    // Scrolls the row into view and builds its card.
    void showRow(int row);
    // Builds the cards of the rows in view and drops the others.
    void refreshCards();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int cardWidth() const;
    // Drops the cards of rows outside first..last.
    void dropCards(int first, int last);

    Height m_height;
    Build m_build;
    class Rows;
    Rows *m_rows = nullptr;
    mutable QHash<int, int> m_heights;
    int m_heightsWidth = -1;
    QHash<int, QWidget *> m_cards;
};

} // namespace erp
