#pragma once

#include "widgets/entry/bulk_product_selection.h"

#include <QDialog>
#include <QMap>
#include <QSet>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace erp {

class EntryLinesModel;
class EntryLinesTable;
class LookupListModel;
class ProductLookup;

// Several products at once, each with a quantity: the searchable product list
// on the left (a click selects or deselects), the selection on the right with
// minus, quantity and plus. It checks no stock and prices nothing; "ADD ITEMS"
// hands the picks back in the look-up's order.
class BulkProductPicker : public QDialog {
    Q_OBJECT

public:
    static inline const QString kNothingSelected = QStringLiteral("No items selected");

    BulkProductPicker(ProductLookup *lookup, const QString &title, QWidget *parent = nullptr);

    // The picks in the look-up's order, once "ADD ITEMS" closed the dialog.
    const QList<BulkProductSelection> &picks() const { return m_result; }
    QList<BulkProductSelection> selections() const;

    QLineEdit *search() const { return m_search; }
    QListView *productList() const { return m_products; }
    LookupListModel *productModel() const { return m_productModel; }
    EntryLinesModel *selectedModel() const { return m_selectedModel; }
    EntryLinesTable *selectedTable() const { return m_selectedTable; }
    QLabel *heading() const { return m_heading; }
    QLabel *totalQuantity() const { return m_total; }
    QLabel *emptyText() const { return m_empty; }
    QPushButton *addButton() const { return m_add; }

    // What a click on listed product `row` does.
    void toggle(int row);
    void increase(int selectedRow);
    void decrease(int selectedRow);
    void typeQuantity(int selectedRow, const QString &text);

private:
    struct Pick {
        Product product;
        qint64 quantity = 1;
        QString shown;
    };

    QHBoxLayout *buildTitleRow(const QString &title);
    QVBoxLayout *buildProductPane();
    QVBoxLayout *buildSelectionPane();
    void refreshSelection();
    qint64 keyAt(int selectedRow) const;

    ProductLookup *m_lookup;
    QString m_query;
    // Keyed by the look-up position, so the picks stay in list order.
    QMap<qint64, Pick> m_picks;
    QHash<qint64, qint64> m_keyOfId;
    // Picks whose quantity field has had its first-focus selection.
    QSet<qint64> m_focusSpent;
    QList<BulkProductSelection> m_result;
    QLineEdit *m_search = nullptr;
    QListView *m_products = nullptr;
    LookupListModel *m_productModel = nullptr;
    EntryLinesModel *m_selectedModel = nullptr;
    EntryLinesTable *m_selectedTable = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_add = nullptr;
};

// Shows the picker; the picks, or none when it was closed any other way.
std::optional<QList<BulkProductSelection>> showBulkProductPicker(QWidget *context, ProductLookup *lookup,
                                                                 const QString &title);

} // namespace erp
