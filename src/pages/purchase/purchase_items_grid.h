#pragma once

#include "models/purchases/purchase_line.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace erp {

class ProductSearchStore;

// "Purchase Items": the editable rows of a purchase bill or order, one
// PurchaseLine each, with product suggestions as the user types, barcode /
// SKU scans ended by Enter, the unit picker and the serial tracking button.
// A blank row is kept at the end while the last row has a name. Each row's
// widgets are found by objectName inside "purchaseRow-<position>".
class PurchaseItemsGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSuggestionPage = 30;

    PurchaseItemsGrid(ProductSearchStore &products, bool orderMode, QWidget *parent = nullptr);
    ~PurchaseItemsGrid() override;

    // Rebuilds every row; a blank row follows a named last row, and an empty
    // list gets one blank row.
    void setLines(QList<PurchaseLine> lines);
    const QList<PurchaseLine> &lines() const { return m_lines; }

    // The "Purchase Product" button: a blank row, whatever the last row holds.
    void addRow();
    void removeRow(int row);
    void selectProduct(int row, const Product &product);
    // A scanned product: the first named row of that product goes up by one,
    // else this row takes the product.
    void applyScannedProduct(int row, const Product &product);
    void setSerialEntries(int row, const QList<PurchaseSerialEntry> &entries);
    // Focus on the first row's name when it is the only row.
    void focusSoleRow();

Q_SIGNALS:
    // Any figure of any row changed: the totals follow.
    void linesChanged();
    void trackingRequested(int row);
    void scanned(const QString &message);

protected:
    // Rows laid out before the page was shown are measured again.
    void showEvent(QShowEvent *event) override;

private:
    struct Cells;

    void appendRowWidgets(const PurchaseLine &line);
    QToolButton *buildRowCells(Cells *cells, const PurchaseLine &line);
    void buildRowSuggestions(Cells *cells);
    void wireNameCell(Cells *cells);
    void wireFigureCells(Cells *cells, QToolButton *remove);
    void ensureNextRow(int row);
    void nameEntered(int row);
    void refreshRow(int row);
    void renumber();
    void updateHint();
    int rowOf(const QWidget *container) const;

    ProductSearchStore &m_products;
    bool m_orderMode;
    QList<PurchaseLine> m_lines;
    std::vector<std::unique_ptr<Cells>> m_cells;
    QWidget *m_table = nullptr;
    QWidget *m_scroll = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace erp
