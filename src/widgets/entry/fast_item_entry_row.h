#pragma once

#include "models/products/product.h"
#include "widgets/entry/fast_item_existing_row.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

class EntryLinesModel;
class EntryLinesTable;
class LookupListModel;
class ProductLookup;
class SuggestionPopup;

// The keyboard-first product table of bills, quotations and job card parts:
// the document's lines above one empty row whose Product cell searches. Two
// typed letters offer up to 15 matches to click or to pick by Up / Down and
// Enter; Enter on a text looks it up as an exact barcode or SKU, as a scanner
// types it, else takes the one product the text names (the only match, or
// the match of exactly that name). The chosen product goes to the page, which
// adds the line; the search then clears. Enter in a line's Qty goes back to
// the search for the next line. A second choice while the page is still
// adding the first is ignored.
class FastItemEntryRow : public QWidget {
    Q_OBJECT

public:
    using OnSelected = std::function<QFuture<void>(const Product &)>;

    static inline const QString kHint = QStringLiteral(
        "Type 2 letters in the last Product row → choose a product → that row stays filled. The next empty row is "
        "ready automatically; leave it blank to skip.");
    // Columns of the lines table where a page may place its own fields.
    static constexpr int kQuantityColumn = 3;
    static constexpr int kRateColumn = 4;
    static constexpr int kPopupWidth = 640;
    static constexpr int kPopupHeight = 320;

    struct Options {
        QString title = QStringLiteral("Item Table");
        QString hint = QStringLiteral("Type 2 letters to select an item");
        QString bulkLabel = QStringLiteral("ADD ITEMS IN BULK");
    };

    FastItemEntryRow(ProductLookup *lookup, OnSelected onSelected, const Options &options, QWidget *parent = nullptr);

    // Without it there is no bulk button.
    void setOnBulkAdd(std::function<void()> onBulkAdd);
    // Enter in the empty search: the lines are done (the page moves on).
    void setOnEmptyEnter(std::function<void()> onEmptyEnter) { m_onEmptyEnter = std::move(onEmptyEnter); }
    void setRows(QList<FastItemExistingRow> rows);
    // New texts for one line already shown; fields the page placed in its
    // cells keep their focus.
    void updateRow(int index, FastItemExistingRow row);
    void setEntryEnabled(bool enabled);

    bool isBusy() const { return m_busy; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *bulkButton() const { return m_bulk; }
    QString positionText() const;
    SuggestionPopup *suggestionPopup() const { return m_popup; }
    LookupListModel *suggestionModel() const { return m_matches; }
    EntryLinesModel *linesModel() const { return m_lines; }
    EntryLinesTable *linesTable() const { return m_table; }

    // Hands the product to the page unless a choice is still being added.
    void select(const Product &product);

private:
    void searchEdited(const QString &text);
    void selectExactCode(const QString &text);
    std::optional<Product> namedProduct(const QString &text) const;
    void finishSelection(bool succeeded);
    void updateActive();

    ProductLookup *m_lookup;
    OnSelected m_onSelected;
    std::function<void()> m_onBulkAdd;
    std::function<void()> m_onEmptyEnter;
    QList<FastItemExistingRow> m_rows;
    bool m_enabled = true;
    bool m_busy = false;
    QString m_query;
    EntryLinesModel *m_lines = nullptr;
    EntryLinesTable *m_table = nullptr;
    QLabel *m_position = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_bulk = nullptr;
    LookupListModel *m_matches = nullptr;
    SuggestionPopup *m_popup = nullptr;
};

} // namespace erp
