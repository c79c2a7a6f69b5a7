/*
 * Shows the product list with its search, filter chip and count, and runs the dialogs that change
 * a product. A full load reads on the calling thread and a keystroke reads in the background, but
 * both take a generation number from m_live and end in showList(), so an overtaken answer is
 * dropped. showList() hands the first page to the card list through fetch(), which reads the later
 * pages from the store as the list asks for them. Card actions open dialogs, and after a
 * successful change reloadAndTell() reads the list again.
 */
#include "pages/inventory/inventory_page.h"

#include "database/products/product_merge_store.h"
#include "database/products/product_name_store.h"
#include "database/products/product_store.h"
#include "models/products/inventory_list_rules.h"
#include "models/products/product.h"
#include "pages/inventory/add_product_dialog.h"
#include "pages/inventory/inventory_dashboard_page.h"
#include "pages/inventory/inventory_stock_movement_report_page.h"
#include "pages/inventory/inventory_stock_report_page.h"
#include "pages/inventory/inventory_valuation_profit_report_page.h"
#include "pages/inventory/product_barcode_dialog.h"
#include "pages/inventory/product_card.h"
#include "pages/inventory/product_details_dialog.h"
#include "pages/inventory/product_merge_dialog.h"
#include "pages/inventory/product_name_dialog.h"
#include "pages/inventory/product_unit_dialog.h"
#include "pages/inventory/serial_list_dialog.h"
#include "pages/inventory/serial_reconciliation_dialog.h"
#include "pages/inventory/stock_adjustment_dialog.h"
#include "services/session/session_context.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/background_read.h"
#include "widgets/card_list.h"
#include "widgets/confirm_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <any>
#include <exception>
#include <functional>
#include <tuple>

namespace erp {

namespace {

// Shared by the full load, the search and the paging of the card list, so a failed read is worded
// alike whichever way it was started.
const QString kLoadFailed = QStringLiteral("Error loading Product / Item data: ");

} // namespace

InventoryPage::InventoryPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync,
                             QString openingFilter, std::optional<QString> category, bool openAddDialog,
                             QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_store(database)
{
    setObjectName(QStringLiteral("inventory-page"));
    // Both arguments are moved from here on, so the title and the chip below must read them from
    // m_query. The filter and category stay as set here; only the search text in m_query changes
    // later.
    m_query.openingFilter = std::move(openingFilter);
    m_query.category = std::move(category);

    m_bar = new AppBar(InventoryListRules::pageTitle(m_query.openingFilter, m_query.category), this);
    m_bar->setFilled(ThemePalette::color(ThemeColor::Primary));
    // The dashboard and the three reports open over this page on its own
    // navigator.
    const QList<std::tuple<const char *, QString, QString, std::function<QWidget *()>>> openers = {
        {"openInventoryDashboard", QStringLiteral("Product / Item Dashboard"), QStringLiteral("dashboard"),
         [this, sync] { return new InventoryDashboardPage(m_session, m_database, sync); }},
        {"openValuationReport", QStringLiteral("Valuation & Profit Report"), QStringLiteral("trending_up"),
         [this] { return new InventoryValuationProfitReportPage(m_database); }},
        {"openStockMovementReport", QStringLiteral("Stock Movement Report"), QStringLiteral("swap_vert"),
         [this] {
             // The report gets a callback that holds the session and not this page, so asking for
             // the date does not depend on the page. The session itself must outlive the report.
             SessionContext *context = &m_session;
             return new InventoryStockMovementReportPage(m_database, [context] { return context->now().date(); });
         }},
        {"openStockReport", QStringLiteral("Stock Report"), QStringLiteral("assessment"),
         [this] { return new InventoryStockReportPage(m_session, m_database); }},
    };
    for (const auto &[name, tip, icon, make] : openers) {
        auto *button = new QToolButton(m_bar);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::OnPrimary)));
        // The maker is copied into the slot because the list of openers ends with the constructor.
        // The page is built on the click, not before, and without a stack nothing is built that
        // would have no owner.
        connect(button, &QToolButton::clicked, this, [this, make] {
            if (m_stack)
                m_stack->push(make());
        });
        m_bar->addAction(button);
    }

    auto *refresh = new QToolButton(m_bar);
    refresh->setObjectName(QStringLiteral("refresh-products"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::OnPrimary)));
    connect(refresh, &QToolButton::clicked, this, [this] { loadProducts(); });
    m_bar->addAction(refresh);

    m_chip = new QLabel(this);
    m_chip->setObjectName(QStringLiteral("filter-chip"));
    const QString chip = InventoryListRules::chipText(m_query.openingFilter, m_query.category);
    m_chip->setText(chip);
    m_chip->setVisible(!chip.isEmpty());
    m_chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 12px; "
                                         "padding: 4px 10px; }")
                              .arg(ThemePalette::css(ThemeColor::InfoTint), ThemePalette::css(ThemeColor::InfoBorder)));
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(MaterialIcons::label(QStringLiteral("filter_list"), ThemePalette::color(ThemeColor::Primary), 20,
                                            QString(), this));
    // Item 0 is the icon added just above, which no variable keeps. It is hidden together with an
    // empty chip; a widget inserted before it would be hidden in its place.
    chipRow->itemAt(0)->widget()->setVisible(!chip.isEmpty());
    chipRow->addWidget(m_chip);
    chipRow->addStretch();

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("product-search"));
    m_search->setPlaceholderText(QStringLiteral("Search Product / Category / SKU / Barcode / HSN"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextMuted)),
                        QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    // searchProducts() uses this reader and m_live without checking them, so both must exist
    // before the text can change. Nothing in the constructor sets the search text, and m_live
    // follows further down.
    m_searchRead = new BackgroundRead(database, this);
    connect(m_search, &QLineEdit::textChanged, this, [this] { searchProducts(); });

    m_countLabel = new QLabel(QStringLiteral("Products: 0"), this);
    m_countLabel->setObjectName(QStringLiteral("product-count"));
    ThemePalette::applyFont(m_countLabel, ThemeFont::CardHeading, true);

    // The list pulls its rows through fetch(). For an offset above 0 fetch() looks into m_model,
    // which is why the model is taken from the list straight after it is built.
    m_cards = new CardList(
        ProductCard::description(), {QStringLiteral("name"), QStringLiteral("Product")},
        [this](int offset, int limit) { return fetch(offset, limit); }, PagedTableModel::kDefaultPageSize,
        QStringLiteral("products"), QStringLiteral("product-list"), this);
    m_model = m_cards->model();
    m_list = m_cards->view();
    connect(m_cards, &CardList::actionRequested, this, [this](int row, int action) { onCardAction(row, action); });
    connect(m_cards, &CardList::retryRequested, this, [this] { loadProducts(); });
    connect(m_model, &PagedTableModel::fetchFailed, this,
            [this](const QString &text) { SnackBar::showError(this, kLoadFailed + text); });
    m_cards->setEmptyText(QStringLiteral("No Products Found"));
    QPushButton *addFirst = m_cards->setEmptyAction(QStringLiteral("Add First Spare"));
    FilledButton::apply(addFirst, ThemeColor::Primary, QStringLiteral("add"));
    connect(addFirst, &QPushButton::clicked, this, [this] { showAddProductDialog(); });

    auto *addSpare = new QPushButton(QStringLiteral("Add Spare"), this);
    addSpare->setObjectName(QStringLiteral("add-spare"));
    FilledButton::apply(addSpare, ThemeColor::Primary, QStringLiteral("add"));
    connect(addSpare, &QPushButton::clicked, this, [this] { showAddProductDialog(); });
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(addSpare);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                                ThemePalette::kSpaceMedium);
    content->setSpacing(ThemePalette::kSpaceMedium);
    content->addLayout(chipRow);
    content->addWidget(m_search);
    content->addWidget(m_countLabel);
    content->addWidget(m_cards, 1);
    content->addLayout(bottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addLayout(content, 1);

    // Until the first load is applied the list shows its loading state.
    showListState();
    // loadProducts() has read the list by the time it returns, so the future given back is already
    // finished. The refresh state has to exist before the first load, which takes its generation
    // from it.
    m_live = new LiveDataRefreshState(this, sync, [this] {
        loadProducts();
        return QtFuture::makeReadyFuture();
    });
    QPointer<InventoryPage> self = this;
    // Runs once control is back in the event loop, so the page is fully built before the database
    // is read.
    QTimer::singleShot(0, this, [this] { loadProducts(); });
    if (openAddDialog) {
        // After the page has been drawn once, and only while it is still there.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->showAddProductDialog();
        });
    }
}

InventoryPage::~InventoryPage() = default;

void InventoryPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

// Supplies one page of rows to the card list. The first page comes from memory while showList() is
// handing it over; otherwise the store is asked, with the id of the last loaded row as the mark to
// go on from. For offset 40 and limit 20 the id is taken from row 39, and the store gets that id
// and the limit 20, not the offset.
QList<QVariantMap> InventoryPage::fetch(int offset, int limit)
{
    // The test is for a page being present, not for it having rows, so a search without matches is
    // also answered from memory and not read a second time.
    if (offset == 0 && m_firstPage)
        return m_firstPage->mid(0, limit);
    std::optional<qint64> before;
    if (offset > 0 && offset <= m_model->rowCount())
        before = RowValue::integer(m_model->rowAt(offset - 1), QStringLiteral("id"));
    return m_store.getProductPage(m_query, before, limit);
}

// Reads the list and its count again for the current search, filter and category, since m_query
// already holds the typed text. The refresh button, the retry button, live refreshes and
// successful edits all come through here.
void InventoryPage::loadProducts()
{
    // Taking a new number first makes each read started earlier outdated, whether it succeeds or
    // fails.
    const int generation = m_live->beginLiveLoad();
    // A load that is itself part of a refresh asks for no sync; otherwise a sync and the refresh
    // it causes could keep starting each other.
    if (!m_live->isRefreshing())
        m_live->requestBackgroundSync();
    readList(generation);
}

namespace {

// A search's answer, read on the pool.
struct ProductSearchRead {
    QList<QVariantMap> firstPage;
    qint64 count = 0;
};

} // namespace

void InventoryPage::searchProducts()
{
    // A keystroke reads the list again, on the read pool, so typing never
    // waits for a scan of the product master; it asks for no sync. Only the
    // newest keystroke's answer is shown.
    m_query.search = m_search->text();
    const int generation = m_live->beginLiveLoad();
    // The first function runs away from the window's thread, so it takes copies of the query and
    // the page size and does not capture the page. Widgets and the model are touched in the second
    // function alone, which handles the answer.
    m_searchRead->start(
        [query = m_query, wanted = m_model->pageSize()](Database &connection) {
            // The store is built on the connection handed to the job; m_store belongs to the
            // page's own database object and must not be used from another thread.
            const ProductListStore store(connection);
            ProductSearchRead read;
            read.firstPage = store.getProductPage(query, std::nullopt, wanted);
            read.count = store.countProducts(query);
            return std::any(std::move(read));
        },
        [this, generation](const std::any &result, const QString &error) {
            // Checked before the error, so an outdated search cannot report a failure either. If
            // typing "b" took number 7 and "br" number 8, the answer to 7 is dropped even when it
            // arrives last.
            if (!m_live->isLatestLiveLoad(generation))
                return;
            if (!error.isEmpty()) {
                showReadFailure(kLoadFailed + error);
                return;
            }
            // The type must be exactly the one the job packed, or any_cast throws. The result is
            // const, so this makes a copy, and the rows are then moved out of that copy.
            auto read = std::any_cast<ProductSearchRead>(result);
            showList(std::move(read.firstPage), read.count);
        });
}

// Covers reads started by typing; a full load does not go through this reader and is not reported
// here.
bool InventoryPage::isSearching() const
{
    return m_searchRead->isRunning();
}

// Reads the first page and the count before anything on screen is changed, so a failure in either
// leaves the old cards and the old count together. An overtaken generation changes nothing and
// reports nothing.
void InventoryPage::readList(int generation)
{
    QList<QVariantMap> first;
    qint64 count = 0;
    try {
        first = m_store.getProductPage(m_query, std::nullopt, m_model->pageSize());
        count = m_store.countProducts(m_query);
    } catch (const std::exception &error) {
        if (m_live->isLatestLiveLoad(generation))
            showReadFailure(ScreenFailure::text(kLoadFailed, error));
        return;
    }
    if (!m_live->isLatestLiveLoad(generation))
        return;
    // A search still being read asked for what this read has answered.
    m_searchRead->cancel();
    showList(std::move(first), count);
}

// Both ways of reading end here. The page is parked in m_firstPage just for the reload, during
// which fetch() picks it up, so the cards come from the same read as the count. It is cleared
// afterwards, or a later fetch at offset 0 would be given old rows.
void InventoryPage::showList(QList<QVariantMap> firstPage, qint64 count)
{
    m_count = count;
    m_firstPage = std::move(firstPage);
    m_cards->reload();
    m_firstPage.reset();
    showListState();
}

void InventoryPage::showReadFailure(const QString &text)
{
    SnackBar::showError(this, text);
    // The cards already shown stay; a list never read shows the failure.
    if (m_model->rowCount() == 0)
        m_cards->showErrorText(text);
}

void InventoryPage::showListState()
{
    // This is the number of products matching the query, not of cards loaded. With 230 matches and
    // pages of 50 it says 230 while 50 cards are in the list.
    m_countLabel->setText(QStringLiteral("Products: ") + QString::number(m_count));
}

QString InventoryPage::pageTitle() const
{
    return m_bar->title();
}

QString InventoryPage::chipText() const
{
    // Asks whether the chip would show if the page did, so the answer is right even while the page
    // itself is off screen.
    return m_chip->isVisibleTo(this) ? m_chip->text() : QString();
}

QString InventoryPage::countLine() const
{
    return m_countLabel->text();
}

bool InventoryPage::isEmptyShown() const
{
    return m_cards->state() == LoadState::State::Empty;
}

// The rectangle is in the coordinates of the list's viewport, not of the page.
QRect InventoryPage::cardRect(int row) const
{
    return m_list->visualRect(m_model->index(row, 0));
}

void InventoryPage::onCardAction(int row, int action)
{
    // The row number comes from the view and is checked against the model before use, as rows may
    // have been replaced since.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The product is built as a separate value. The dialogs below run their own event loops and
    // reload the list, which replaces the model's rows while the product is still in use.
    const Product product = Product::fromMap(m_model->rowAt(row));
    if (static_cast<ProductCard::Action>(action) == ProductCard::Action::Adjust)
        showStockAdjustmentDialog(product);
    else
        showProductDetails(product);
}

// Reloads first, so the changed list is already in place when the message appears. The message is
// shown even if the reload fails, because the change itself was saved and the load reports its own
// error. An empty text means a silent reload. The pointer guards against the page being gone once
// the load returns.
void InventoryPage::reloadAndTell(const QString &success)
{
    QPointer<InventoryPage> self = this;
    loadProducts();
    if (self && !success.isEmpty())
        SnackBar::showSuccess(this, success);
}

// The details dialog just records which action was chosen. The action starts after exec() has
// returned, so its dialog opens once the details are closed, and the details are not opened again
// afterwards. Each action works on the product as it was read for the card.
void InventoryPage::showProductDetails(const Product &product)
{
    ProductDetailsDialog dialog(product, this);
    dialog.exec();
    switch (dialog.chosen()) {
    case ProductDetailsDialog::Action::Close:
        break;
    case ProductDetailsDialog::Action::Unit:
        editUnit(product);
        break;
    case ProductDetailsDialog::Action::Rename:
        renameProduct(product);
        break;
    case ProductDetailsDialog::Action::Merge:
        mergeProduct(product);
        break;
    case ProductDetailsDialog::Action::Barcode:
        editProductBarcode(product);
        break;
    case ProductDetailsDialog::Action::Serials:
        showSerialBarcodeList(product);
        break;
    case ProductDetailsDialog::Action::Adjust:
        showStockAdjustmentDialog(product);
        break;
    case ProductDetailsDialog::Action::Reconcile:
        showSerialStockReconciliation(product);
        break;
    }
}

// Nothing is written here: an accepted dialog is taken to mean that the product is stored, and the
// list is read again to show it. Stock adjustment below follows the same pattern.
void InventoryPage::showAddProductDialog(const QString &initialBarcode)
{
    AddProductDialog dialog(m_database, initialBarcode, this);
    if (dialog.exec() == QDialog::Accepted)
        reloadAndTell(QStringLiteral("Spare / Product saved successfully"));
}

void InventoryPage::showStockAdjustmentDialog(const Product &product)
{
    StockAdjustmentDialog dialog(m_database, product, this);
    if (dialog.exec() == QDialog::Accepted)
        reloadAndTell(QStringLiteral("Stock adjusted successfully"));
}

void InventoryPage::editProductBarcode(const Product &product)
{
    ProductBarcodeDialog dialog(product, this);
    dialog.exec();
    // The dialog's typed value decides, not the result of exec(). No value means nothing to save,
    // while an empty text is a value and goes on to the store.
    const std::optional<QString> barcode = dialog.typed();
    if (!barcode || !product.id)
        return;
    try {
        const QString stored = ProductStore(m_database).updateProductBarcode(*product.id, *barcode);
        // The message follows what the store returned, not what was typed, so the user sees the
        // barcode as it was saved.
        reloadAndTell(stored.isEmpty() ? QStringLiteral("Product barcode cleared.")
                                       : QStringLiteral("Barcode %1 linked to %2.").arg(stored, product.name));
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save barcode: "), error);
    }
}

void InventoryPage::renameProduct(const Product &product)
{
    ProductNameDialog dialog(product, this);
    dialog.exec();
    const std::optional<QString> name = dialog.typed();
    if (!name || !product.id)
        return;
    try {
        // Unlike the barcode, a rename is passed the acting user and the name read for the card as
        // well as the id. If the store throws, the error is shown and the list is not reloaded.
        ProductNameStore::rename(m_database, m_session.actor(), product.name, *product.id, *name);
        reloadAndTell(QStringLiteral("Product name updated."));
    } catch (const std::exception &error) {
        ScreenFailure::show(this, error);
    }
}

// Merges the given product, as the duplicate, into another one the user picks. The steps are
// choosing, confirming and then requesting; leaving at either of the first two changes nothing.
void InventoryPage::mergeProduct(const Product &product)
{
    if (!product.id)
        return;
    ProductMergeDialog dialog(m_database, product, this);
    try {
        // The first search fills the dialog before it opens, so a failed read ends in a message
        // instead of an empty dialog.
        dialog.search(QString());
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not load products: "), error);
        return;
    }
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen())
        return;
    const Product kept = *dialog.chosen();
    // Both names go in through one arg() call. With chained calls a product named "Seal %2" would
    // have the second name inserted into its own.
    const QString question = QStringLiteral("Merge duplicate %1 into %2? These must be the same product. Historical "
                                            "bills will retain their original details. Stock or server differences "
                                            "will require review.")
                                 .arg(product.name, kept.name);
    if (!ConfirmDialog::ask(this, QStringLiteral("Confirm Product Merge"), question, QStringLiteral("Cancel"),
                            QStringLiteral("Confirm Merge")))
        return;
    try {
        // The order of the ids sets the direction: first the duplicate, then the product that is
        // kept. Swapping them would merge the wrong way round from what the user confirmed.
        const QString status =
            ProductMergeStore::request(m_database, m_session.actor(), *product.id, kept.id.value_or(0));
        // Only the merged status is reported as done; any other status is told as a request
        // waiting for review.
        reloadAndTell(status == ProductMergeStore::merged()
                          ? QStringLiteral("Duplicate product merged.")
                          : QStringLiteral("Merge request saved for review. Stock and original records retained."));
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not merge: "), error);
    }
}

void InventoryPage::editUnit(const Product &product)
{
    ProductUnitDialog dialog(product, this);
    if (dialog.exec() != QDialog::Accepted || !product.id)
        return;
    try {
        ProductStore(m_database).updateProductUnit(*product.id, dialog.unit());
        // The empty text reloads the list without a success message.
        reloadAndTell(QString());
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save unit: "), error);
    }
}

void InventoryPage::showSerialBarcodeList(const Product &product)
{
    if (!product.id) {
        SnackBar::showMessage(this, QStringLiteral("Product ID is missing."));
        return;
    }
    // The date comes from the session's clock, as it does for the stock movement report, so both
    // work from the same day.
    SerialListDialog dialog(m_database, product, m_session.now().date(), this);
    dialog.exec();
}

// Reads the serials before opening the dialog, which is given the finished rows and no database. A
// failed read therefore ends here with a message.
void InventoryPage::showSerialStockReconciliation(const Product &product)
{
    if (!product.id)
        return;
    Rows serials;
    try {
        serials = ProductStore(m_database).getProductSerials(*product.id);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not reconcile serial stock: "), error);
        return;
    }
    SerialReconciliationDialog dialog(product, serials, this);
    // The dialog has a result code of its own for going on to the serial list; any other result
    // simply ends the action.
    if (dialog.exec() == SerialReconciliationDialog::kViewSerials)
        showSerialBarcodeList(product);
}

} // namespace erp

#include "moc_inventory_page.cpp"
