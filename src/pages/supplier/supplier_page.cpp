/*
 * Shows suppliers as cards with their purchase, payment and due figures for a chosen period, above
 * three summary totals. load() reads the suppliers and their period sums in the background into
 * m_all and m_sums, while setPeriod() has readFigures() read the sums alone. Both paths end in
 * applySearch(), which filters m_all into m_visible, writes the figures into those rows, totals
 * them in m_summary and then redraws labels and cards. Row numbers are positions in m_visible, so
 * they hold only until the next applySearch(). An accepted form and a closed ledger both lead back
 * to load().
 */
#include "pages/supplier/supplier_page.h"

#include "database/purchases/supplier_account_store.h"
#include "database/purchases/supplier_store.h"
#include "models/purchases/purchase_period_rules.h"
#include "pages/supplier/supplier_card.h"
#include "pages/supplier/supplier_cards.h"
#include "pages/supplier/supplier_form_dialog.h"
#include "pages/supplier/supplier_ledger_page.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/background_read.h"
#include "widgets/card_list.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"
#include "widgets/screen_failure.h"
#include "widgets/segmented_choice.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <exception>

namespace erp {

namespace {

const QString kWhat = QStringLiteral("suppliers");

// Expects a query already trimmed and lower-cased, as applySearch() passes it, because only the
// field's text is lower-cased here. Absent fields are skipped and one matching field is enough:
// "98" finds a mobile of 9812345678 as well as a GSTIN containing 98.
bool matches(const QVariantMap &supplier, const QString &query)
{
    for (const char *key : {"name", "mobile", "gstin"}) {
        const QVariant value = supplier.value(QString::fromLatin1(key));
        if (Lenient::isPresent(value) && value.toString().toLower().contains(query))
            return true;
    }
    return false;
}

} // namespace

SupplierPage::SupplierPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync,
                           QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack)
{
    setObjectName(QStringLiteral("supplier-page"));
    // load() uses m_listRead, the cards and m_live, so all of them must exist before the call that
    // ends this constructor.
    m_listRead = new BackgroundRead(database, this);
    m_figureRead = new BackgroundRead(database, this);
    buildUi();
    m_live = new LiveDataRefreshState(this, sync, [this] { return load(); });
    load();
}

SupplierPage::~SupplierPage() = default;

// The value label is kept in m_summaryLabels under the card's name, which is how refreshView()
// finds it. That method asks for "payable", "paid" and "balance" without testing for null, so a
// card renamed here must be renamed there too.
QWidget *SupplierPage::buildSummaryCard(const QString &name, const QString &label, const QColor &colour)
{
    QFrame *card = SupplierCards::card(QStringLiteral("summary-card-") + name, this, colour);
    auto *layout = new QVBoxLayout(card);
    auto *caption = new QLabel(label, card);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    auto *value = new QLabel(card);
    value->setObjectName(QStringLiteral("summary-") + name);
    ThemePalette::applyFont(value, ThemeFont::MetricValue, true);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    layout->addWidget(caption);
    layout->addWidget(value);
    m_summaryLabels.insert(name, value);
    m_summaryCards.append(card);
    return card;
}

void SupplierPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_bar = new AppBar(QStringLiteral("Supplier Master"), this);
    m_add = new QPushButton(m_bar);
    m_add->setObjectName(QStringLiteral("add-supplier"));
    m_add->setToolTip(QStringLiteral("Add supplier"));
    m_add->setIcon(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_add, &QPushButton::clicked, this, [this] { showForm(); });
    m_bar->addAction(m_add);
    outer->addWidget(m_bar);

    auto *contentView = new QWidget(this);
    auto *content = new QVBoxLayout(contentView);
    content->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                                ThemePalette::kPagePadding);
    content->setSpacing(ThemePalette::kSpaceMedium);

    m_topRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_search = new QLineEdit(contentView);
    m_search->setObjectName(QStringLiteral("supplier-search"));
    m_search->setPlaceholderText(QStringLiteral("Search supplier, mobile, or GSTIN"));
    m_search->setClearButtonEnabled(true);
    // The search works on rows already in memory, so typing starts no database read.
    connect(m_search, &QLineEdit::textChanged, this, [this] { applySearch(); });
    m_topRow->addWidget(m_search, 1);
    m_periodSelector = new SegmentedChoice(kPeriods, QStringLiteral("period"), contentView);
    m_periodSelector->setObjectName(QStringLiteral("period-selector"));
    connect(m_periodSelector, &SegmentedChoice::chosen, this, [this](const QString &period) { setPeriod(period); });
    m_topRow->addWidget(m_periodSelector);
    content->addLayout(m_topRow);

    m_cardRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cardRow->setSpacing(ThemePalette::kSpaceMedium);
    m_cardRow->addWidget(buildSummaryCard(QStringLiteral("payable"), QStringLiteral("Total Payable Amount"),
                                          ThemePalette::color(ThemeColor::Primary)),
                         1);
    m_cardRow->addWidget(buildSummaryCard(QStringLiteral("paid"), QStringLiteral("Supplier Paid Amount"),
                                          ThemePalette::color(ThemeColor::Success)),
                         1);
    m_cardRow->addWidget(buildSummaryCard(QStringLiteral("balance"), QStringLiteral("Balance Amount"),
                                          ThemePalette::color(ThemeColor::Error)),
                         1);
    content->addLayout(m_cardRow);

    // The list pulls its rows from m_visible in slices. QList::mid() clips at the end, so offset
    // 100 with limit 100 over 130 rows gives the last 30.
    m_cards = new CardList(
        SupplierCard::description(), {QStringLiteral("name"), QStringLiteral("Supplier")},
        [this](int offset, int limit) { return m_visible.mid(offset, limit); }, 100, kWhat,
        QStringLiteral("supplier-list"), contentView);
    m_cards->setEmptyText(QStringLiteral("No suppliers added yet."));
    connect(m_cards, &CardList::retryRequested, this, [this] { load(); });
    // The row is a position in m_visible, not a supplier id. An action other than Edit opens the
    // ledger.
    connect(m_cards, &CardList::actionRequested, this, [this](int row, int action) {
        if (action == SupplierCard::Edit)
            showForm(row);
        else
            openLedger(row);
    });
    content->addWidget(m_cards, 1);
    outer->addWidget(contentView, 1);
    // Both calls write to widgets made above (summary labels, selector, add button, the two rows),
    // so they have to stay at the end.
    refreshView();
    layoutForWidth();
}

bool SupplierPage::isCompact() const
{
    return width() < kCompactWidth;
}

// Turns the existing rows instead of rebuilding them, so the search text and chosen period survive
// a resize. At a width of 649 they stack and the add button keeps only its icon; at 650 they stand
// side by side.
void SupplierPage::layoutForWidth()
{
    const bool compact = isCompact();
    m_topRow->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_cardRow->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_add->setText(compact ? QString() : QStringLiteral("ADD SUPPLIER"));
}

void SupplierPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutForWidth();
}

// Returns a future that is already finished: the rows arrive later in the callback, so the future
// does not tell when they are there. During a live refresh the loading state is skipped and the
// current cards stay on screen.
QFuture<void> SupplierPage::load()
{
    const int generation = m_live->beginLiveLoad();
    if (!m_live->isRefreshing()) {
        m_live->requestBackgroundSync();
        // Asked after the sync request, in case that has started a newer load, which then owns the
        // loading state.
        if (m_live->isLatestLiveLoad(generation))
            m_cards->showLoading();
    }
    // Every supplier's bills and payments are summed off the window's thread.
    const PurchasePeriodRange range = PurchasePeriodRules::range(m_period, m_session.now());
    // The worker gets the range by value and builds its stores on the connection it is handed, so
    // it touches neither the page's members nor m_database.
    m_listRead->start(
        [range](Database &connection) {
            return std::any(
                std::pair{SupplierStore(connection).getSuppliers(),
                          SupplierAccountStore(connection).getSupplierPeriodSums(range.start(), range.end())});
        },
        [this, generation, period = m_period](const std::any &result, const QString &error) {
            // A result that a newer load has overtaken is dropped whole, its error included, so it
            // cannot put older rows over newer ones.
            if (!m_live->isLatestLiveLoad(generation))
                return;
            if (!error.isEmpty()) {
                m_cards->showFailure(kWhat, error);
                return;
            }
            // any_cast needs the exact type the worker stored. If either store method changes its
            // return type, this pair must change with it, or the cast throws std::bad_any_cast.
            auto read = std::any_cast<std::pair<Rows, QHash<qint64, SupplierPeriodSums>>>(result);
            m_all = std::move(read.first);
            m_sums = std::move(read.second);
            applySearch();
            // The period changed while the list was read.
            if (period != m_period)
                readFigures();
        });
    return QtFuture::makeReadyFuture();
}

// A live refresh that leaves the cards in place is not reported here, since only the cards'
// loading state and the figure read are asked.
bool SupplierPage::isLoading() const
{
    return m_cards->state() == LoadState::State::Loading || m_figureRead->isRunning();
}

void SupplierPage::readFigures()
{
    // While the cards are loading, the list read is left to finish: its callback compares the
    // period it read with m_period and calls this method again if they differ.
    if (m_cards->state() == LoadState::State::Loading)
        return;
    const PurchasePeriodRange range = PurchasePeriodRules::range(m_period, m_session.now());
    m_figureRead->start(
        [range](Database &connection) {
            return std::any(SupplierAccountStore(connection).getSupplierPeriodSums(range.start(), range.end()));
        },
        [this](const std::any &result, const QString &error) {
            if (!error.isEmpty()) {
                SnackBar::showError(this, LoadState::failureText(kWhat, error));
                return;
            }
            m_sums = std::any_cast<QHash<qint64, SupplierPeriodSums>>(result);
            applySearch();
        });
}

// A name outside kPeriods falls back to "Year". Only the sums are read again, and m_all stays.
void SupplierPage::setPeriod(const QString &period)
{
    m_period = kPeriods.contains(period) ? period : QStringLiteral("Year");
    readFigures();
}

// Works out one visible row from its opening balance and its entry in m_sums. A supplier with no
// entry gets default-constructed sums, so its opening balance still counts, while a row out of
// range or without an id gives empty metrics.
SupplierMetrics SupplierPage::metricsAt(int row) const
{
    if (row < 0 || row >= m_visible.size())
        return {};
    const QVariantMap &supplier = m_visible.at(row);
    const QVariant id = supplier.value(QStringLiteral("id"));
    if (!Lenient::isPresent(id))
        return {};
    return SupplierAccountRules::metrics(Lenient::toDouble(supplier.value(QStringLiteral("opening_balance"))),
                                         m_sums.value(Lenient::toInt(id)));
}

QVariantMap SupplierPage::supplierAt(int row) const
{
    return row >= 0 && row < m_visible.size() ? m_visible.at(row) : QVariantMap();
}

// Rebuilds m_visible from m_all each time, so the figures written into the visible rows never
// reach m_all. The filter loop must finish first, because metricsAt() looks rows up in m_visible.
void SupplierPage::applySearch()
{
    const QString query = m_search->text().trimmed().toLower();
    m_visible.clear();
    for (const QVariantMap &supplier : std::as_const(m_all)) {
        if (query.isEmpty() || matches(supplier, query))
            m_visible.append(supplier);
    }
    // Starts from zero on each pass, so the summary covers just the suppliers the search shows:
    // with two of ten matching, the three totals are those two suppliers' sums.
    m_summary = {};
    for (int row = 0; row < m_visible.size(); ++row) {
        const SupplierMetrics metrics = metricsAt(row);
        m_summary = m_summary + metrics;
        QVariantMap &supplier = m_visible[row];
        supplier.insert(SupplierCard::kPurchase, metrics.periodPurchases);
        supplier.insert(SupplierCard::kPaid, metrics.periodPaid);
        supplier.insert(SupplierCard::kDue, metrics.balanceDue);
        supplier.insert(SupplierCard::kPreviousDue, metrics.previousDue);
    }
    refreshView();
    // Comes after the figures are inserted, since the list fetches its rows from m_visible.
    m_cards->reload();
}

void SupplierPage::refreshView()
{
    m_summaryLabels.value(QStringLiteral("payable"))->setText(MoneyText::screen(m_summary.totalPayable));
    m_summaryLabels.value(QStringLiteral("paid"))->setText(MoneyText::screen(m_summary.periodPaid));
    m_summaryLabels.value(QStringLiteral("balance"))->setText(MoneyText::screen(m_summary.balanceDue));
    m_periodSelector->setCurrent(m_period);
}

void SupplierPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

void SupplierPage::showForm(int row)
{
    const QVariantMap supplier = row < 0 ? QVariantMap() : supplierAt(row);
    // A negative row means a new supplier, but a row past the end gives an empty map too. Without
    // this check a stale row number would open the add form instead of doing nothing.
    if (row >= 0 && supplier.isEmpty())
        return;
    QPointer<SupplierPage> self(this);
    SupplierFormDialog dialog(m_database, supplier, this);
    if (dialog.exec() != QDialog::Accepted || !self)
        return;
    load();
    SnackBar::showSuccess(this, dialog.isEditing() ? QStringLiteral("Supplier updated successfully.")
                                                   : QStringLiteral("Supplier saved successfully."));
}

void SupplierPage::openLedger(int row)
{
    QVariantMap supplier = supplierAt(row);
    if (supplier.isEmpty() || !m_stack)
        return;
    // The four figures were added by applySearch() for the cards and belong to this page's period,
    // so the ledger gets the supplier without them.
    supplier.remove(SupplierCard::kPurchase);
    supplier.remove(SupplierCard::kPaid);
    supplier.remove(SupplierCard::kDue);
    supplier.remove(SupplierCard::kPreviousDue);
    try {
        auto *ledger = new SupplierLedgerPage(m_session, m_database, m_stack, supplier, m_session.syncController());
        ledger->setPrintDialog(m_printDialog);
        QPointer<SupplierPage> self(this);
        // Runs when the ledger leaves the stack and reads the list again, as payments made from
        // there change the dues. The QPointer covers a page destroyed before that.
        m_stack->push(ledger, [self](const std::optional<QVariant> &) {
            if (self)
                self->load();
        });
    } catch (const std::exception &error) {
        ScreenFailure::show(this, error);
    }
}

} // namespace erp

#include "moc_supplier_page.cpp"
