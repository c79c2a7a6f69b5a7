// The ledger screen's widgets and how they show the page's state.
#include "models/customers/customer_due_rules.h"
#include "pages/customer/customer_ledger_filter_bar.h"
#include "pages/customer/customer_ledger_outputs.h"
#include "pages/customer/customer_ledger_page.h"

#include "pages/customer/customer_ledger_card.h"
#include "pages/customer/customer_ledger_outputs.h"
#include "pages/customer/customer_ledger_row_model.h"
#include "pages/customer/customer_money_widgets.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/card_list_delegate.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// Choices for the due box, in the order it lists them. The list is built on the first call and
// handed out by reference after that, so renderRows can ask for it on each pass at no cost.
const QStringList &dueFilters()
{
    static const QStringList filters{CustomerDueRules::kAllTransactions, CustomerDueRules::kDue,
                                     CustomerDueRules::kDueToday,        CustomerDueRules::kDue1To7Days,
                                     CustomerDueRules::kDue8To30Days,    CustomerDueRules::kDue31PlusDays};
    return filters;
}

} // namespace

// Builds the widget tree once, top to bottom: the app bar, the LoadState body with the scroll of
// cards and rows inside it, and the floating button over both. Order matters: the build helpers
// use m_content as parent, so it has to exist before they run, and m_model must already be set
// when the list takes it. Figures and rows stay blank here; render fills them.
void CustomerLedgerPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("Customer Ledger"), this);
    // Makes one app bar button and wires it to its slot. Each button is also kept in m_actions,
    // which is how setLoading switches them all off together; a button made without this helper
    // would stay clickable during a load.
    const auto action = [this](const QString &name, const QString &icon, const QString &tip, auto slot) {
        auto *button = new QToolButton(m_bar);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::Primary)));
        connect(button, &QToolButton::clicked, this, slot);
        m_bar->addAction(button);
        m_actions.append(button);
    };
    action(QStringLiteral("refresh-ledger"), QStringLiteral("refresh"), QStringLiteral("Refresh"),
           [this] { loadLedger(); });
    action(QStringLiteral("add-payment"), QStringLiteral("payment"), QStringLiteral("Add Payment"),
           [this] { openPayment(); });
    action(QStringLiteral("advance-voucher"), QStringLiteral("savings"), QStringLiteral("Advance Voucher"),
           [this] { openAdvanceVoucher(); });
    // The output actions capture only the page and look up m_outputs at the click, so the object
    // has to exist by then, not while the bar is being built.
    action(QStringLiteral("print-ledger"), QStringLiteral("print"), QStringLiteral("Print Ledger"),
           [this] { m_outputs->printLedger(); });
    action(QStringLiteral("save-ledger-pdf"), QStringLiteral("picture_as_pdf"), QStringLiteral("Save Ledger PDF"),
           [this] { m_outputs->saveLedgerPdf(); });
    action(QStringLiteral("share-ledger-pdf"), QStringLiteral("share"), QStringLiteral("Share Ledger PDF"),
           [this] { m_outputs->shareLedgerPdf(); });
    action(QStringLiteral("ledger-whats-app"), QStringLiteral("chat"), QStringLiteral("WhatsApp"),
           [this] { m_outputs->sendLedgerWhatsAppText(); });
    outer->addWidget(m_bar);

    // Only m_content goes into the LoadState, so the app bar stays in place while the body swaps
    // between the busy view and the content.
    m_body = new LoadState(this);
    m_content = new QWidget(m_body);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceSmall);
    column->setSpacing(ThemePalette::kSpaceSmall);
    column->addWidget(buildCustomerCard());
    column->addWidget(buildFilters());
    column->addWidget(buildSearch());
    column->addWidget(buildFigures());
    column->addWidget(buildSettlementHistory());

    // Captions for the two halves of an entry. The first takes all spare width, which pushes the
    // second to the right edge above the amounts.
    auto *header = new QHBoxLayout;
    auto *transaction = new QLabel(QStringLiteral("Transaction"), m_content);
    auto *amounts = new QLabel(QStringLiteral("Amount / Balance"), m_content);
    for (QLabel *label : {transaction, amounts})
        label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    header->setContentsMargins(ThemePalette::kSpaceWide, 0, ThemePalette::kSpaceWide, 0);
    header->addWidget(transaction, 1);
    header->addWidget(amounts);
    column->addLayout(header);

    // Holds the message and the list in one place, one of them visible at a time; renderRows picks
    // which.
    m_rowsArea = new QStackedWidget(m_content);
    m_rowsEmpty = new QLabel(m_rowsArea);
    m_rowsEmpty->setObjectName(QStringLiteral("ledger-empty"));
    m_rowsEmpty->setAlignment(Qt::AlignCenter);
    m_rowsEmpty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    m_rows = new QListView(m_rowsArea);
    m_rows->setObjectName(QStringLiteral("ledger-rows"));
    m_rows->setModel(m_model);
    m_rows->setItemDelegate(new CardListDelegate(CustomerLedgerCard::description(), m_rows));
    // Lets the view measure one entry and use that size for the rest, which keeps long ledgers
    // quick to lay out. It holds only as long as the delegate gives every entry the same height.
    m_rows->setUniformItemSizes(true);
    // Entries are drawn at the list's width: nothing to scroll sideways.
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Entries depend on the list's width, so they have to be laid out again when it changes; the
    // default mode would keep the first layout.
    m_rows->setResizeMode(QListView::Adjust);
    // Without tracking, mouse moves reach the view only while a button is held down, too late for
    // a hover effect.
    m_rows->setMouseTracking(true);
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Clicks are still reported without selection, so an entry opens its details and leaves no
    // highlight behind.
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->setFrameShape(QFrame::NoFrame);
    connect(m_rows, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            showTransactionDetails(m_model->rowAt(index.row()));
    });
    m_rowsArea->addWidget(m_rowsEmpty);
    m_rowsArea->addWidget(m_rows);
    // The rows area is the one stretching item in the column: the cards above keep their own
    // height and the list gets what is left.
    column->addWidget(m_rowsArea, 1);
    // Room under the rows so the floating button never hides the last one.
    column->addSpacing(56);

    m_body->setContent(m_content);
    outer->addWidget(m_body, 1);

    // A child of the page itself and in no layout, so it can lie over the content. Its place
    // therefore has to be set by hand in placeFloatingButton, here and after each resize.
    m_fab = new QPushButton(QStringLiteral("Add Payment"), this);
    m_fab->setObjectName(QStringLiteral("add-payment-fab"));
    FilledButton::apply(m_fab, ThemeColor::Primary, QStringLiteral("payment"));
    m_fab->setMinimumHeight(44);
    connect(m_fab, &QPushButton::clicked, this, [this] { openPayment(); });
    placeFloatingButton();
}

// Passes the mobile, city and type as detail lines; blank ones are dropped by the shared card, so
// a customer with no city leaves no stray separator.
QWidget *CustomerLedgerPage::buildCustomerCard()
{
    return CustomerMoneyWidgets::customerCard(
        m_customer, {m_customer.mobile, m_customer.city.trimmed(), m_customer.customerType}, m_content);
}

// Creates the three boxes empty. The branch and year boxes get their choices in render, the due
// box in renderRows.
QWidget *CustomerLedgerPage::buildFilters()
{
    auto *bar = new CustomerLedgerFilterBar(m_content);
    bar->setObjectName(QStringLiteral("ledger-filters"));
    m_branchBox = new QComboBox;
    m_branchBox->setObjectName(QStringLiteral("ledger-branch"));
    m_yearBox = new QComboBox;
    m_yearBox->setObjectName(QStringLiteral("ledger-year"));
    m_dueBox = new QComboBox;
    m_dueBox->setObjectName(QStringLiteral("ledger-due-filter"));
    bar->addField(QStringLiteral("Branch"), m_branchBox);
    bar->addField(QStringLiteral("Financial Year"), m_yearBox);
    bar->addField(QStringLiteral("Due Filter"), m_dueBox);
    // textActivated comes from a pick by the user, not from a change made in code. Refilling the
    // boxes while rendering therefore can't call the setters and start another round of loading or
    // rendering.
    connect(m_branchBox, &QComboBox::textActivated, this, [this](const QString &text) { setBranch(text); });
    connect(m_yearBox, &QComboBox::textActivated, this, [this](const QString &text) { setYear(text); });
    connect(m_dueBox, &QComboBox::textActivated, this, [this](const QString &text) { setDueFilter(text); });
    return bar;
}

// Builds the search line with its label. The field starts under m_content and moves under the box
// when it is added to the box's layout.
QWidget *CustomerLedgerPage::buildSearch()
{
    m_search = new QLineEdit(m_content);
    m_search->setObjectName(QStringLiteral("ledger-search"));
    m_search->setAccessibleName(QStringLiteral("Search ledger transactions"));
    m_search->setToolTip(QStringLiteral("Search ledger transactions"));
    m_search->setPlaceholderText(QStringLiteral("Invoice, receipt, payment mode, reference..."));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextSecondary)),
                        QLineEdit::LeadingPosition);
    auto *clear = m_search->addAction(
        MaterialIcons::icon(QStringLiteral("clear"), ThemePalette::color(ThemeColor::TextSecondary)),
        QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clear-ledger-search"));
    clear->setToolTip(QStringLiteral("Clear search"));
    clear->setVisible(false);
    // Clearing emits textChanged with an empty text, so the handler below hides this action and
    // resets the query; nothing more is needed here.
    connect(clear, &QAction::triggered, this, [this] { m_search->clear(); });
    // Runs on each change of the text, typed or set in code, so the filter follows every keystroke
    // and the clear action shows only when there is something to clear.
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        setSearch(text);
    });
    auto *box = new QWidget(m_content);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Search ledger transactions"), box);
    label->setBuddy(m_search);
    line->addWidget(label);
    line->addWidget(m_search, 1);
    return box;
}

// Adds m_content as the parent to the shared card. The label that shows the sum comes back through
// the amount pointer, for renderFigures to write to.
QWidget *CustomerLedgerPage::figureCard(const QString &objectName, const QString &title, QLabel **amount)
{
    return CustomerMoneyWidgets::figureCard(objectName, title, amount, m_content);
}

// Builds the due card and, below it, a line of equally wide figure cards. Only the frames and
// labels are made here; texts that depend on the balance, and the colours, come from
// renderFigures.
QWidget *CustomerLedgerPage::buildFigures()
{
    auto *figures = new QWidget(m_content);
    auto *column = new QVBoxLayout(figures);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceSmall);

    auto *due = new QFrame(figures);
    // The name has to be set before the first tint, because the tint's style sheet selects the
    // frame by it.
    due->setObjectName(QStringLiteral("due-summary-card"));
    m_dueCard = due;
    auto *dueLayout = new QHBoxLayout(due);
    dueLayout->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                                  ThemePalette::kSpaceSmall);
    m_dueIcon = new QLabel(due);
    dueLayout->addWidget(m_dueIcon);
    auto *dueTexts = new QVBoxLayout;
    dueTexts->setSpacing(0);
    m_dueTitle = new QLabel(due);
    m_dueTitle->setObjectName(QStringLiteral("due-summary-title"));
    ThemePalette::applyFont(m_dueTitle, ThemeFont::CardHeading, true);
    m_dueLine = new QLabel(due);
    m_dueLine->setObjectName(QStringLiteral("due-summary-line"));
    dueTexts->addWidget(m_dueTitle);
    dueTexts->addWidget(m_dueLine);
    dueLayout->addLayout(dueTexts, 1);
    m_showAll = new QPushButton(QStringLiteral("Show All"), due);
    m_showAll->setObjectName(QStringLiteral("show-all-transactions"));
    // Goes through the same setter as the due box, so both ways of changing the filter have the
    // same effect.
    connect(m_showAll, &QPushButton::clicked, this, [this] { setDueFilter(CustomerDueRules::kAllTransactions); });
    dueLayout->addWidget(m_showAll);
    column->addWidget(due);

    auto *line = new QHBoxLayout;
    line->setSpacing(ThemePalette::kSpaceSmall);
    line->addWidget(figureCard(QStringLiteral("opening-card"), QStringLiteral("Opening"), &m_openingAmount), 1);
    line->addWidget(figureCard(QStringLiteral("sales-card"), QStringLiteral("Sales"), &m_salesAmount), 1);
    line->addWidget(figureCard(QStringLiteral("received-card"), QStringLiteral("Received"), &m_receivedAmount), 1);
    // Built with an empty title, since the wording depends on the sign of the balance.
    m_closingCard = figureCard(QStringLiteral("closing-balance-card"), QString(), &m_closingAmount);
    // Finds the caption by the name figureCard gives it: the card's name plus "-title". If either
    // name changes, the lookup returns null and renderFigures, which uses the pointer unchecked,
    // would crash.
    m_closingTitle = m_closingCard->findChild<QLabel *>(QStringLiteral("closing-balance-card-title"));
    line->addWidget(m_closingCard, 1);
    // The card is kept as a member because renderFigures hides it when there are no returns.
    m_returnsCard =
        figureCard(QStringLiteral("return-summary-card"), QStringLiteral("Sales Returns"), &m_returnsAmount);
    line->addWidget(m_returnsCard, 1);
    column->addLayout(line);
    return figures;
}

// Builds the collapsible card: a toggle with a count beside it, and a list that opens below.
// m_settlementRows is the layout that renderSettlementHistory empties and fills again, while the
// frame around it stays.
QWidget *CustomerLedgerPage::buildSettlementHistory()
{
    auto *card = new QFrame(m_content);
    card->setObjectName(QStringLiteral("settlement-history-card"));
    card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
    m_settlementCard = card;
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceTight, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceTight);
    layout->setSpacing(2);
    auto *head = new QHBoxLayout;
    m_settlementToggle = new QToolButton(card);
    m_settlementToggle->setObjectName(QStringLiteral("settlement-history-toggle"));
    m_settlementToggle->setText(QStringLiteral("Payment Settlement History"));
    m_settlementToggle->setCheckable(true);
    m_settlementToggle->setAutoRaise(true);
    m_settlementToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_settlementToggle->setArrowType(Qt::RightArrow);
    ThemePalette::applyFont(m_settlementToggle, ThemeFont::CardHeading, true);
    head->addWidget(m_settlementToggle);
    m_settlementCount = new QLabel(card);
    m_settlementCount->setObjectName(QStringLiteral("settlement-count"));
    m_settlementCount->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    head->addWidget(m_settlementCount, 1);
    layout->addLayout(head);
    m_settlementList = new QWidget(card);
    m_settlementList->setObjectName(QStringLiteral("settlement-list"));
    m_settlementRows = new QVBoxLayout(m_settlementList);
    m_settlementRows->setContentsMargins(ThemePalette::kSpaceWide, 0, 0, 0);
    m_settlementRows->setSpacing(2);
    // The closed state is set by hand to match the unchecked toggle and its right arrow: toggled
    // is emitted only on a change, so the handler below doesn't run for the starting state.
    m_settlementList->setVisible(false);
    layout->addWidget(m_settlementList);
    connect(m_settlementToggle, &QToolButton::toggled, this, [this](bool open) {
        m_settlementToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_settlementList->setVisible(open);
    });
    return card;
}

// Read from the body's own state, so there is no second flag that could drift away from what is
// shown.
bool CustomerLedgerPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

void CustomerLedgerPage::setLoading(bool loading)
{
    // The actions go off before the figures give way to the busy view: a
    // focused action hands the focus on within the page, so that the keys
    // (Escape) still reach it while it reads.
    for (QWidget *widget : m_actions)
        widget->setEnabled(!loading);
    // The floating button isn't in m_actions, so it is switched separately; otherwise a payment
    // could be started from it during a load.
    m_fab->setEnabled(!loading);
    if (loading)
        m_body->showLoading();
    else
        m_body->showContent();
}

// Brings every part of the screen in line with the page's state after that has changed. The
// choices come first, then the figures, the settlements and the rows.
void CustomerLedgerPage::render()
{
    CustomerMoneyWidgets::fillChoices(m_branchBox, m_session.allowedBranches(true), m_selectedBranch);
    CustomerMoneyWidgets::fillChoices(m_yearBox, m_financialYears, m_selectedYear);
    renderFigures();
    renderSettlementHistory();
    renderRows();
    // Keeps the button on top of the body, which shares its parent and would otherwise be able to
    // cover it.
    m_fab->raise();
}

// Fills the due card and the figure cards from the page's totals. Both balances are compared with
// Money::kTolerance rather than 0, so a tiny remainder from adding doubles counts as settled and
// not as a debt.
void CustomerLedgerPage::renderFigures()
{
    const double due = totalDue();
    const bool owing = due > Money::kTolerance;
    CustomerMoneyWidgets::tint(m_dueCard, owing ? ThemeColor::Danger : ThemeColor::Success);
    m_dueIcon->setPixmap(MaterialIcons::pixmap(owing ? QStringLiteral("schedule") : QStringLiteral("check_circle"), 28,
                                               ThemePalette::color(owing ? ThemeColor::Danger : ThemeColor::Success)));
    if (owing) {
        const int count = dueBillCount();
        m_dueTitle->setText(QStringLiteral("Customer Due"));
        // The count fills %1 first, then both texts go in together: one bill gives "1 bill • <due>
        // outstanding", three give "3 bills • <due> outstanding".
        m_dueLine->setText(
            QStringLiteral("%1 %2 • %3 outstanding")
                .arg(count)
                .arg(count == 1 ? QStringLiteral("bill") : QStringLiteral("bills"), MoneyText::screen(due)));
    } else {
        m_dueTitle->setText(QStringLiteral("No Due Amount"));
        m_dueLine->setText(QStringLiteral("All bills are cleared for this financial year"));
    }
    m_openingAmount->setText(MoneyText::screen(yearOpening()));
    m_salesAmount->setText(MoneyText::screen(totalSales()));
    m_receivedAmount->setText(MoneyText::screen(totalReceived()));
    const double closing = closingBalance();
    // Starts as the tone of a cleared balance; the two branches below replace it when money is
    // owed either way.
    ThemeColor closingTone = ThemeColor::Success;
    if (closing > Money::kTolerance) {
        m_closingTitle->setText(QStringLiteral("Customer Due"));
        closingTone = ThemeColor::Danger;
    } else if (closing < -Money::kTolerance) {
        m_closingTitle->setText(QStringLiteral("Customer Advance"));
        closingTone = ThemeColor::Alert;
    } else {
        m_closingTitle->setText(QStringLiteral("Balance Cleared"));
    }
    CustomerMoneyWidgets::tint(m_closingCard, closingTone);
    // The sign is dropped because the title already tells the direction: a closing balance of -500
    // shows as 500 under "Customer Advance", and 500 shows under "Customer Due".
    m_closingAmount->setText(MoneyText::screen(std::abs(closing)));
    // The sheet is set only when it differs, which spares the label a new styling pass on each
    // render.
    if (const QString tone = ThemePalette::textStyle(closingTone); m_closingAmount->styleSheet() != tone)
        m_closingAmount->setStyleSheet(tone);
    const double returned = m_account.totalReturned();
    // A hidden card gives up its place in the line, so the other cards share the full width when
    // nothing was returned.
    m_returnsCard->setVisible(returned > 0.0);
    m_returnsAmount->setText(MoneyText::screen(returned));
}

// Rebuilds the settlement rows from m_settlementHistory. The card disappears when there are none,
// and the open or closed state of the toggle is left as the user set it.
void CustomerLedgerPage::renderSettlementHistory()
{
    m_settlementCard->setVisible(!m_settlementHistory.isEmpty());
    // Counts all records, also those beyond the number listed below.
    m_settlementCount->setText(QStringLiteral("%1 settlement record(s)").arg(m_settlementHistory.size()));
    // takeAt hands over the layout item, which doesn't own its widget, so both are deleted.
    // Deleting the row widget takes its labels and inner layouts along; without that, old rows
    // would stay visible under the new ones.
    while (QLayoutItem *item = m_settlementRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The smaller of the two sizes, so a short history isn't read past its end; for an empty one
    // this is 0 and the loop doesn't run.
    const auto shown = std::min<qsizetype>(m_settlementHistory.size(), kSettlementRowsShown);
    for (qsizetype i = 0; i < shown; ++i) {
        const QVariantMap &settlement = m_settlementHistory.at(i);
        auto *row = new QWidget(m_settlementList);
        row->setObjectName(QStringLiteral("settlement-row"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *label =
            new QLabel(CustomerLedger::settlementLabel(settlement.value(QStringLiteral("settlement_type"))), row);
        label->setObjectName(QStringLiteral("settlement-label"));
        auto *line = new QLabel(CustomerLedger::settlementLine(settlement), row);
        line->setObjectName(QStringLiteral("settlement-line"));
        line->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        texts->addWidget(label);
        texts->addWidget(line);
        layout->addLayout(texts, 1);
        auto *amount =
            new QLabel(MoneyText::screen(Lenient::toDouble(settlement.value(QStringLiteral("amount")))), row);
        amount->setObjectName(QStringLiteral("settlement-amount"));
        ThemePalette::applyFont(amount, ThemeFont::CardHeading, true);
        layout->addWidget(amount);
        m_settlementRows->addWidget(row);
    }
}

// Applies the due filter and the search together to the loaded ledger and shows the result. It
// works on what m_ledger already holds and loads nothing itself.
void CustomerLedgerPage::renderRows()
{
    m_visible = m_ledger.visibleRows(m_dueFilter, m_searchQuery);
    CustomerMoneyWidgets::fillChoices(m_dueBox, dueFilters(), m_dueFilter);
    // The way back to the full list is offered only while a due filter is narrowing it.
    m_showAll->setVisible(m_dueFilter != CustomerDueRules::kAllTransactions);
    m_model->reload();
    // If the reload leaves rows to fetch, a page is fetched right away instead of when the view
    // next asks for one.
    if (m_model->canFetchMore({}))
        m_model->fetchMore({});
    // Tells two empty cases apart: a ledger with no rows at all, and one whose rows are all hidden
    // by the filter or the search, where changing either can bring them back.
    if (m_ledger.rows().isEmpty() || m_visible.isEmpty()) {
        m_rowsEmpty->setText(m_ledger.rows().isEmpty() ? QStringLiteral("No ledger transactions")
                                                       : QStringLiteral("No matching transactions"));
        m_rowsArea->setCurrentWidget(m_rowsEmpty);
    } else {
        m_rowsArea->setCurrentWidget(m_rows);
    }
}

// The floating button is in no layout, so it has to be moved to the new corner here.
void CustomerLedgerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

// Puts the button in the bottom right corner, a page padding away from both edges. With no button
// yet there is nothing to place, so a resize that comes before it exists is ignored.
void CustomerLedgerPage::placeFloatingButton()
{
    if (!m_fab)
        return;
    m_fab->adjustSize();
    // The hinted width plus 24, but at least 160: a hint of 120 gives 144 and so 160, a hint of
    // 150 gives 174.
    const QSize size(std::max(m_fab->sizeHint().width() + 24, 160), 44);
    // On a page 1000 by 700 with a button 160 wide, the left edge is at 840 and the top at 656,
    // each less the page padding.
    m_fab->setGeometry(width() - size.width() - ThemePalette::kPagePadding,
                       height() - size.height() - ThemePalette::kPagePadding, size.width(), size.height());
    m_fab->raise();
}

} // namespace erp
