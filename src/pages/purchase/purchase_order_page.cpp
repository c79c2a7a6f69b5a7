/*
 * Lists the purchase orders and carries out what the user picks on a card. The chips and the
 * search box change m_filter and then reload the card list, whose fetch callback reads m_filter at
 * each call, so the filter has to be set before the reload. A card's action arrives as a row
 * number and an id; its handler takes the order's map from the model and does nothing if it is
 * empty. Editors go onto the page stack and the list loads again once they are done. Failures end
 * up as snack bar messages.
 */
#include "pages/purchase/purchase_order_page.h"

#include "database/sqlite/database.h"
#include "pages/purchase/purchase_bill_page.h"
#include "pages/purchase/purchase_order_card.h"
#include "pages/purchase/purchase_order_details_dialog.h"
#include "services/printing/purchase_order_pdf.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "widgets/app_bar.h"
#include "widgets/card_list.h"
#include "widgets/confirm_dialog.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_print_dialog_service.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

const QString kOpenFailed = QStringLiteral("Could not open purchase order: ");

} // namespace

// The order matters: buildUi creates the list that load() fills, and load() uses m_live, so both
// must exist before the first load. The stack may be null, in which case editors are not opened.
PurchaseOrderPage::PurchaseOrderPage(SessionContext &session, Database &database, PageStack *stack,
                                     OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack)
{
    setObjectName(QStringLiteral("purchase-order-page"));
    m_filter.branchScope = session.branchScope();
    buildUi();
    m_live = new LiveDataRefreshState(this, sync, [this] { return load(); });
    load();
}

// Defined here because m_systemPrint owns a type the header only forward-declares, and deleting it
// needs the full type.
PurchaseOrderPage::~PurchaseOrderPage() = default;

void PurchaseOrderPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new AppBar(QStringLiteral("Purchase Orders"), this);
    bar->setFilled(ThemePalette::color(ThemeColor::Primary));
    const auto action = [&](const QString &name, const QString &tip, const QString &icon) {
        auto *button = new QToolButton(bar);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::OnPrimary)));
        bar->addAction(button);
        return button;
    };
    connect(action(QStringLiteral("new-purchase-order"), QStringLiteral("New Purchase Order"), QStringLiteral("add")),
            &QToolButton::clicked, this, [this] { newOrder(); });
    connect(action(QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("refresh")),
            &QToolButton::clicked, this, [this] { load(); });
    outer->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                             ThemePalette::kPagePadding);
    body->setSpacing(ThemePalette::kSpaceMedium);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("order-search"));
    m_search->setPlaceholderText(QStringLiteral("Search order or supplier"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextSecondary)),
                        QLineEdit::LeadingPosition);
    // Fires for typed text and also for setText() from setSearch, which recognises the repeat and
    // returns.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setSearch(text); });
    body->addWidget(m_search);

    auto *chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chipRow = new QWidget(chipScroll);
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const QString &status : kStatuses) {
        auto *chip = new QPushButton(status, chipRow);
        chip->setObjectName(QStringLiteral("status-") + status);
        chip->setCheckable(true);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px "
                                           "12px; } QPushButton:checked { background: %2; color: %3; }")
                                .arg(ThemePalette::css(ThemeColor::Border), ThemePalette::css(ThemeColor::Primary),
                                     ThemePalette::css(ThemeColor::OnPrimary)));
        // A click has already toggled the checkable chip when this runs. setStatus sets every chip
        // again, so pressing the active one does not leave it unchecked.
        connect(chip, &QPushButton::clicked, this, [this, status] { setStatus(status); });
        chips->addWidget(chip);
        m_chips.insert(status, chip);
    }
    chips->addStretch(1);
    chipScroll->setWidget(chipRow);
    // A scroll area would otherwise claim spare height from the list; the fixed height holds it to
    // one row of chips.
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 4);
    body->addWidget(chipScroll);

    m_cards = new CardList(
        PurchaseOrderCard::description(), {QStringLiteral("purchase_number"), QStringLiteral("Order")},
        [this](int offset, int limit) { return PurchaseOrderStore::page(m_database, m_filter, offset, limit); },
        kPageSize, QStringLiteral("purchase orders"), QStringLiteral("purchase-order-list"), this);
    m_model = m_cards->model();
    connect(m_model, &PagedTableModel::fetchFailed, this, [this](const QString &text) { showMessage(text); });
    m_cards->setEmptyText(QStringLiteral("No purchase orders"));
    connect(m_cards, &CardList::retryRequested, this, [this] { load(); });
    connect(m_cards, &CardList::actionRequested, this, [this](int row, int chosen) {
        using Action = PurchaseOrderCard::Action;
        switch (static_cast<Action>(chosen)) {
        case Action::Details:
            showDetails(row);
            break;
        case Action::Print:
            print(row);
            break;
        case Action::Edit:
            edit(row);
            break;
        case Action::Bill:
            createBill(row);
            break;
        case Action::Cancel:
            cancelOrder(row);
            break;
        }
    });
    body->addWidget(m_cards, 1);
    outer->addLayout(body, 1);
    // The filter's initial status must be one of kStatuses: for an unknown key the hash returns a
    // null pointer.
    m_chips.value(m_filter.status)->setChecked(true);
}

// Runs for the first load, the refresh button, a retry, a closed editor and the live refresh. The
// list is reloaded before returning, so the future is already finished; it is there for the
// callback given to LiveDataRefreshState.
QFuture<void> PurchaseOrderPage::load()
{
    const int generation = m_live->beginLiveLoad();
    // The scope is the session's at each load.
    m_filter.branchScope = m_session.branchScope();
    // Remembered before the list is reloaded. A load that came from a refresh does not request a
    // background sync, so a refresh does not ask for the next one.
    const bool fromRefresh = m_live->isRefreshing();
    // Each load takes a number, and only the latest may touch the list.
    if (m_live->isLatestLiveLoad(generation))
        reloadList();
    if (!fromRefresh)
        m_live->requestBackgroundSync();
    return QtFuture::makeReadyFuture();
}

// Exceptions stop here because this runs from signal handlers, and Qt does not support exceptions
// passing through its event loop.
void PurchaseOrderPage::reloadList()
{
    try {
        m_cards->reload();
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QString(), error));
    }
}

// A status outside kStatuses falls back to "All". Checking the chips from code does not emit
// clicked, so this does not call itself again.
void PurchaseOrderPage::setStatus(const QString &status)
{
    m_filter.status = kStatuses.contains(status) ? status : QStringLiteral("All");
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it)
        it.value()->setChecked(it.key() == m_filter.status);
    reloadList();
}

// Serves both the search box and callers in code. For setSearch("abc") from code, the filter is
// set first, then setText() fires textChanged and re-enters here, where the equal text returns at
// once: one reload. Writing the box before the filter would reload twice.
void PurchaseOrderPage::setSearch(const QString &text)
{
    if (m_filter.search == text)
        return;
    m_filter.search = text;
    if (m_search->text() != text)
        m_search->setText(text);
    reloadList();
}

int PurchaseOrderPage::orderCount() const
{
    return m_model->rowCount();
}

// A row out of range gives an empty map, which the action handlers take as no order and ignore.
QVariantMap PurchaseOrderPage::orderAt(int row) const
{
    return row >= 0 && row < m_model->rowCount() ? m_model->rowAt(row) : QVariantMap();
}

void PurchaseOrderPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

// Reads from the database on each call and may throw; both callers are inside a try block.
Rows PurchaseOrderPage::itemsOf(const QVariantMap &order) const
{
    return PurchaseOrderStore::items(m_database, Lenient::toInt(order.value(QStringLiteral("id"))));
}

void PurchaseOrderPage::showDetails(int row)
{
    const QVariantMap order = orderAt(row);
    if (order.isEmpty())
        return;
    try {
        const Rows items = itemsOf(order);
        // Constructing the dialog can throw as well, when an item's unit is unreadable, so it
        // shares the try block with the query.
        PurchaseOrderDetailsDialog dialog(order, items, this);
        dialog.exec();
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(kOpenFailed, error));
    }
}

void PurchaseOrderPage::print(int row)
{
    const QVariantMap order = orderAt(row);
    if (order.isEmpty())
        return;
    try {
        const Rows items = itemsOf(order);
        // A dialog service given through setPrintDialog is used as it is and not owned. Otherwise
        // the system one is created at the first print and kept for later ones; m_systemPrint owns
        // it and m_printDialog only points to it.
        if (!m_printDialog) {
            m_systemPrint = std::make_unique<SystemPrintDialogService>(this);
            m_printDialog = m_systemPrint.get();
        }
        PurchaseOrderPdf::print(order, items, *m_printDialog);
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(kOpenFailed, error));
    }
}

// Takes over the editor: it is deleted here when there is no stack, and handed to the stack
// otherwise. Callers must not use the pointer afterwards.
void PurchaseOrderPage::openEditor(QWidget *editor)
{
    if (!m_stack) {
        delete editor;
        return;
    }
    // The page may be gone by the time the editor closes, so the callback checks before it touches
    // it. The editor's result is ignored and the list is loaded again either way.
    QPointer<PurchaseOrderPage> self(this);
    m_stack->push(editor, [self](const std::optional<QVariant> &) {
        if (self)
            self->load();
    });
}

void PurchaseOrderPage::newOrder()
{
    try {
        PurchaseBillPageInputs inputs;
        inputs.isOrder = true;
        openEditor(new PurchaseBillPage(m_session, m_database, m_stack, inputs));
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(error));
    }
}

// Differs from newOrder only in passing the order's row as the existing record.
void PurchaseOrderPage::edit(int row)
{
    const QVariantMap order = orderAt(row);
    if (order.isEmpty())
        return;
    try {
        PurchaseBillPageInputs inputs;
        inputs.isOrder = true;
        inputs.existing = order;
        openEditor(new PurchaseBillPage(m_session, m_database, m_stack, inputs));
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(error));
    }
}

// Passes the order as purchaseOrder and leaves isOrder at its default, so the same editor page
// starts from the order instead of editing it.
void PurchaseOrderPage::createBill(int row)
{
    const QVariantMap order = orderAt(row);
    if (order.isEmpty())
        return;
    try {
        PurchaseBillPageInputs inputs;
        inputs.purchaseOrder = order;
        openEditor(new PurchaseBillPage(m_session, m_database, m_stack, inputs));
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(error));
    }
}

// Works on a copy of the order taken before the question is shown, so the number asked about and
// the id cancelled belong together even if the list changes meanwhile.
void PurchaseOrderPage::cancelOrder(int row)
{
    const QVariantMap order = orderAt(row);
    if (order.isEmpty())
        return;
    const QString number = Lenient::toText(order.value(QStringLiteral("purchase_number")));
    QPointer<PurchaseOrderPage> self(this);
    // The page can be destroyed while the question is open. The answer comes first, then self is
    // checked before any member is used.
    if (!ConfirmDialog::ask(this, QStringLiteral("Cancel Purchase Order?"),
                            QStringLiteral("Cancel ") + number + QLatin1Char('?'), QStringLiteral("Keep Order"),
                            QStringLiteral("Cancel Order")) ||
        !self)
        return;
    try {
        PurchaseOrderStore::cancel(m_database, Lenient::toInt(order.value(QStringLiteral("id"))));
    } catch (const std::exception &error) {
        // The store's refusal alone ("A Purchase Bill already exists for this order.").
        if (self)
            showMessage(ScreenFailure::sentence(error));
        // A refused cancellation skips the load below and leaves the list as it was.
        return;
    }
    load();
}

void PurchaseOrderPage::showMessage(const QString &text)
{
    SnackBar::showMessage(this, text);
}

} // namespace erp

#include "moc_purchase_order_page.cpp"
