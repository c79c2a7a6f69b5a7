#pragma once

#include "database/products/product_list_store.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace erp {

class AppBar;
class BackgroundRead;
class Database;
class LiveDataRefreshState;
class OfflineSyncController;
class PageStack;
class CardList;
class CardListView;
class PagedTableModel;
class Product;
class SessionContext;

// "Product / Item": the product master with stock, narrowed by the way the
// page was opened and by a live search, a page of cards at a time, and the
// starting point of every product action (add, stock adjustment, barcode,
// name, merge and unit edits, serials and their reconciliation). Each action
// takes the product as the list shows it and reloads the list after a change.
class InventoryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    InventoryPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync,
                  QString openingFilter, std::optional<QString> category = std::nullopt, bool openAddDialog = false,
                  QWidget *parent = nullptr);
    ~InventoryPage() override;

    void becameCurrent() override;

    // Reads the list again (the first page and the count); a failure keeps
    // what was shown.
    void loadProducts();
    // The search field's listener: reads the list for the new text off the
    // window's thread; the newest text's answer replaces the cards.
    void searchProducts();
    // A search's answer is still to come.
    bool isSearching() const;

    void showProductDetails(const Product &product);
    void showAddProductDialog(const QString &initialBarcode = QString());
    void showStockAdjustmentDialog(const Product &product);
    void editProductBarcode(const Product &product);
    void renameProduct(const Product &product);
    void mergeProduct(const Product &product);
    void editUnit(const Product &product);
    void showSerialBarcodeList(const Product &product);
    void showSerialStockReconciliation(const Product &product);

    // What the user sees.
    QString pageTitle() const;
    // Empty when no chip shows.
    QString chipText() const;
    QString countLine() const;
    bool isEmptyShown() const;
    PagedTableModel *model() const { return m_model; }
    // The card's rectangle in the list's viewport coordinates.
    QRect cardRect(int row) const;

private:
    QList<QVariantMap> fetch(int offset, int limit);
    // Reads the first page and the count for load `generation`; applied only
    // while it is the latest load.
    void readList(int generation);
    void showList(QList<QVariantMap> firstPage, qint64 count);
    void showReadFailure(const QString &text);
    void showListState();
    void onCardAction(int row, int action);
    // After a stored change: reload, then the message while still shown.
    void reloadAndTell(const QString &success);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    ProductListStore m_store;
    ProductListQuery m_query;
    LiveDataRefreshState *m_live = nullptr;
    BackgroundRead *m_searchRead = nullptr;
    // The first page of the load being applied, read before the list drops
    // its rows so that a failed read keeps them.
    std::optional<QList<QVariantMap>> m_firstPage;
    qint64 m_count = 0;

    AppBar *m_bar = nullptr;
    QLabel *m_chip = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_countLabel = nullptr;
    CardList *m_cards = nullptr;
    CardListView *m_list = nullptr;
    PagedTableModel *m_model = nullptr;
};

} // namespace erp
