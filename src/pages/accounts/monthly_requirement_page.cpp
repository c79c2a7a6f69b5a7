/*
 * Shows what a branch needs to pay in one month, what is already paid and what money is in hand.
 * The chosen month and branch are page state; changing either starts load(), which reads new
 * figures in the background, stores them in m_figures and redraws everything through showState().
 * Live refreshes, customer ledger changes and a saved bills dialog end in the same load(). Each
 * load has a number, and a result that is no longer the latest is dropped. The widgets are built
 * once in the constructor and afterwards only have their texts, visibility and arrangement
 * changed.
 */
#include "pages/accounts/monthly_requirement_page.h"

#include "database/accounts/account_movement_store.h"
#include "database/accounts/monthly_requirement_load.h"
#include "database/accounts/monthly_requirement_store.h"
#include "pages/accounts/monthly_bills_dialog.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "services/session/session_context.h"
#include "utils/all_branches.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/background_read.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_targets.h"
#include "widgets/paged_table_model.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Indexed by month number minus one. The month box is filled in the same order, so its index plus
// one is the month number.
const char *const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
// Years listed before and after the current one: 4 gives nine entries, for example 2022 to 2030
// when the page is built in 2026.
constexpr int kYearsAround = 4;
constexpr int kSummaryCardWidth = 250;
constexpr int kSupplierPage = 50;
constexpr int kSupplierRowsShown = 6;

struct SummaryCard {
    const char *name;
    const char *title;
    const char *icon;
};
// The name becomes part of the object names, "mr-card-total" and "mr-card-total-amount" for
// example, and showFigures finds the amount labels by them. The constructor also picks each
// caption by name, and its last branch takes any name it does not test for as the required card.
constexpr SummaryCard kSummaryCards[] = {
    {"total", "TOTAL REQUIRE MONEY", "account_balance_wallet"},
    {"paid", "ALREADY PAID MONEY", "task_alt"},
    {"having", "HAVING MONEY", "savings"},
    {"required", "REQUIRED MONEY", "request_quote"},
};

// One line of the requirement and paid cards: its label, where the figure
// comes from, and the key its amount labels are named by.
struct Line {
    const char *key;
    const char *label;
    const char *source;
};
// The order is binding: showFigures fills two plain arrays in this order and walks them by index
// up to the length of this table. An entry added, removed or moved here needs the same change in
// both arrays, or amounts land on the wrong line or are read past the array's end.
constexpr Line kLines[] = {
    {"payroll", "Payroll", "Automatic from Staff Payroll"},
    {"rent", "Rent", "Monthly entry"},
    {"eb", "EB Bill", "Monthly entry"},
    {"mobile", "Mobile Bill", "Monthly entry"},
    {"internet", "Internet Bill", "Monthly entry"},
    {"loan", "Loan EMI", "Automatic from Loan Management"},
    {"supplier", "Supplier Dues", "Due this month + overdue; supplier credit terms"},
};
// The paid card lists the same lines, loan EMI before supplier dues.

QLabel *mutedText(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    return label;
}

QFrame *card(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(ThemePalette::cardStyle(name));
    return frame;
}

QLabel *cardTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
    return title;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: ") + ThemePalette::css(ThemeColor::Border));
    return line;
}

} // namespace

MonthlyRequirementPage::MonthlyRequirementPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                                               QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("monthly-requirement-page"));
    m_read = new BackgroundRead(database, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Monthly Requirement Planner"), this));

    m_body = new QStackedWidget(this);
    auto *denied = new QLabel(QStringLiteral("Access Denied"), m_body);
    denied->setObjectName(QStringLiteral("mr-access-denied"));
    denied->setAlignment(Qt::AlignCenter);
    // The denied label must be the first page of the stack, because showState selects it by index
    // 0.
    m_body->addWidget(denied);
    m_loadState = new LoadState(m_body);
    m_body->addWidget(m_loadState);

    auto *scroll = new QScrollArea(m_loadState);
    scroll->setObjectName(QStringLiteral("mr-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);
    buildFilters(column, content);

    m_heading = new QLabel(content);
    m_heading->setObjectName(QStringLiteral("mr-heading"));
    ThemePalette::applyFont(m_heading, ThemeFont::FormHeading, true);
    column->addWidget(m_heading);
    column->addWidget(mutedText(QStringLiteral("Required Money = Total Require Money - Already Paid Money - current "
                                               "Having Money. Only payments from the selected month are counted as "
                                               "already paid."),
                                QStringLiteral("mr-formula"), content));
    m_carriedHint = mutedText(QStringLiteral("Recurring Rent / EB / Mobile / Internet values are carried forward "
                                             "from the latest previous saved month until this month is edited."),
                              QStringLiteral("mr-carried-hint"), content);
    column->addWidget(m_carriedHint);
    m_allBranchesHint = mutedText(QStringLiteral("To enter Rent / EB / Mobile / Internet amounts, select one branch. "
                                                 "All Branches shows the combined total."),
                                  QStringLiteral("mr-all-branches-hint"), content);
    column->addWidget(m_allBranchesHint);
    // The failure stands as a card above the figures of the last good load.
    m_errorCard = LoadState::errorLine(QStringLiteral("mr-error"), content);
    m_errorCard->setStyleSheet(QStringLiteral("QLabel#mr-error { color: %1; border: 1px solid %1; border-radius: "
                                              "%2px; padding: %3px; }")
                                   .arg(ThemePalette::css(ThemeColor::Error))
                                   .arg(ThemePalette::kCardRadius)
                                   .arg(ThemePalette::kSpaceMedium));
    column->addWidget(m_errorCard);

    auto *cards = new QWidget(content);
    auto *wrap = new WrapLayout(cards, ThemePalette::kSpaceMedium);
    for (const SummaryCard &spec : kSummaryCards) {
        const QString name = QStringLiteral("mr-card-") + QLatin1String(spec.name);
        QFrame *frame = card(name, cards);
        frame->setFixedWidth(kSummaryCardWidth);
        auto *layout = new QVBoxLayout(frame);
        layout->setSpacing(ThemePalette::kSpaceTight);
        auto *head = new QHBoxLayout;
        head->addWidget(MaterialIcons::label(QString::fromLatin1(spec.icon), ThemePalette::color(ThemeColor::Primary),
                                             ThemePalette::kSpaceWide + ThemePalette::kSpaceSmall, QString(), frame));
        head->addWidget(new QLabel(QString::fromLatin1(spec.title), frame), 1);
        layout->addLayout(head);
        auto *amount = new QLabel(frame);
        amount->setObjectName(name + QStringLiteral("-amount"));
        ThemePalette::applyFont(amount, ThemeFont::MetricValue, true);
        layout->addWidget(amount);
        // Kept by object name, so setAmount can reach the amounts of the cards and of the
        // breakdown in the same way.
        m_amounts.insert(amount->objectName(), amount);
        QLabel *caption = mutedText(QString(), name + QStringLiteral("-caption"), frame);
        layout->addWidget(caption);
        // The total and having captions never change and are set here. The paid caption names the
        // month and the required one depends on the result, so those two labels are kept for
        // showFigures to fill.
        if (QLatin1String(spec.name) == QLatin1String("total"))
            caption->setText(QStringLiteral("Payroll + bills + Loan EMI + supplier dues"));
        else if (QLatin1String(spec.name) == QLatin1String("paid"))
            m_paidCaption = caption;
        else if (QLatin1String(spec.name) == QLatin1String("having"))
            caption->setText(QStringLiteral("Current Cash + Bank/UPI/Digital"));
        else
            m_requiredCaption = caption;
        wrap->addWidget(frame);
    }
    // One height for the four, whatever their icon or caption.
    int cardHeight = 0;
    // Direct children only, because QLabel is itself a QFrame: a recursive search would also
    // return the labels inside the cards and give each of them the card height.
    for (QWidget *frame : cards->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        cardHeight = std::max(cardHeight, frame->sizeHint().height());
    // A minimum and not a fixed height, since two captions are still empty at this point and may
    // need more room once filled.
    for (QWidget *frame : cards->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        frame->setMinimumHeight(cardHeight);
    column->addWidget(cards);
    buildBreakdown(column, content);

    m_notesCard = card(QStringLiteral("mr-notes-card"), content);
    auto *notesLayout = new QVBoxLayout(m_notesCard);
    m_notes = new QLabel(m_notesCard);
    m_notes->setObjectName(QStringLiteral("mr-notes"));
    m_notes->setWordWrap(true);
    notesLayout->addWidget(m_notes);
    column->addWidget(m_notesCard);
    column->addStretch(1);
    scroll->setWidget(content);
    m_loadState->setContent(scroll);
    outer->addWidget(m_body, 1);

    // The month is held as its first day, which setMonth relies on when it compares. Month and
    // branch must both be set before showState below: monthLabel indexes the name table by month,
    // and an invalid date would give index -1.
    const QDate today = m_session.now().date();
    m_month = QDate(today.year(), today.month(), 1);
    m_branch = m_session.normalizeBranch(m_session.branchScope(), true);

    // Ledger changes are gathered before they cause a load. The timer fires once, and each start()
    // sets the wait back to its full length, so a burst of changes leads to one load after the
    // last of them.
    m_receiptTimer = new QTimer(this);
    m_receiptTimer->setSingleShot(true);
    m_receiptTimer->setInterval(kReceiptRefreshMs);
    connect(m_receiptTimer, &QTimer::timeout, this, [this] {
        // A load that shows the progress indicator is waited out.
        if (isLoading())
            m_receiptTimer->start();
        else
            load();
    });
    m_live = new LiveDataRefreshState(this, sync, [this] { return load(); });
    // The callback captures this page, so the returned handle is kept and given back in the
    // destructor.
    m_ledgerListener =
        m_session.customerLedgerSync().listen([this](const CustomerLedgerChange &) { scheduleReceiptRefresh(); });
    applyWidth();
    showState();
    // load() checks the right as well, but by then it has already asked for a background sync;
    // testing here avoids that for a user who may not see the page.
    if (m_session.canViewMonthlyRequirement())
        load();
}

MonthlyRequirementPage::~MonthlyRequirementPage()
{
    // Without this the ledger sync would keep a callback to a destroyed page. The session is held
    // by reference and used here, so it has to outlive the page.
    m_session.customerLedgerSync().unlisten(m_ledgerListener);
}

void MonthlyRequirementPage::buildFilters(QVBoxLayout *column, QWidget *content)
{
    auto *bar = new QWidget(content);
    auto *filters = new WrapLayout(bar, ThemePalette::kSpaceSmall);
    const auto iconButton = [&](const char *name, const char *icon, const char *tip) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(tip));
        MaterialIcons::setButtonIcon(button, QString::fromLatin1(icon), ThemePalette::color(ThemeColor::Primary),
                                     QString::fromLatin1(tip));
        return button;
    };
    QToolButton *previous = iconButton("mr-previous-month", "chevron_left", "Previous month");
    connect(previous, &QToolButton::clicked, this, [this] { changeMonth(-1); });
    filters->addWidget(previous);

    m_monthBox = new QComboBox(bar);
    m_monthBox->setObjectName(QStringLiteral("mr-month"));
    for (const char *name : kMonthNames)
        m_monthBox->addItem(QString::fromLatin1(name));
    // Connected after the names are in. The first item added to an empty box moves its index from
    // -1 to 0, and a connected slot would then call setMonth, and through it load(), while the
    // page is still half built. The year box below follows the same order.
    connect(m_monthBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            setMonth(QDate(m_month.year(), index + 1, 1));
    });
    filters->addWidget(m_monthBox);

    m_yearBox = new QComboBox(bar);
    m_yearBox->setObjectName(QStringLiteral("mr-year"));
    // The range is taken once, from the day the page is built. The month arrows can step outside
    // it; showFilters deals with a year that is not listed.
    const int year = m_session.now().date().year();
    for (int shown = year - kYearsAround; shown <= year + kYearsAround; ++shown)
        m_yearBox->addItem(QString::number(shown), shown);
    connect(m_yearBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The year is read from the item data and combined with the month already shown, so
        // changing the year keeps the month.
        if (index >= 0)
            setMonth(QDate(m_yearBox->itemData(index).toInt(), m_month.month(), 1));
    });
    filters->addWidget(m_yearBox);

    QToolButton *next = iconButton("mr-next-month", "chevron_right", "Next month");
    connect(next, &QToolButton::clicked, this, [this] { changeMonth(1); });
    filters->addWidget(next);

    auto *thisMonthButton = new QPushButton(QStringLiteral("THIS MONTH"), bar);
    thisMonthButton->setObjectName(QStringLiteral("mr-this-month"));
    connect(thisMonthButton, &QPushButton::clicked, this, &MonthlyRequirementPage::thisMonth);
    filters->addWidget(thisMonthButton);

    m_branchBox = new QComboBox(bar);
    m_branchBox->setObjectName(QStringLiteral("mr-branch"));
    // The box is still empty here. showFilters fills it with signals blocked, so this slot answers
    // to a choice made in the box and not to the filling.
    connect(m_branchBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            setBranch(m_branchBox->itemText(index));
    });
    filters->addWidget(m_branchBox);

    m_editBills = new QPushButton(QStringLiteral("EDIT MONTHLY BILLS"), bar);
    m_editBills->setObjectName(QStringLiteral("mr-edit-bills"));
    MaterialIcons::setButtonIcon(m_editBills, QStringLiteral("edit"), ThemePalette::color(ThemeColor::Primary),
                                 QString());
    connect(m_editBills, &QPushButton::clicked, this, &MonthlyRequirementPage::editManualBills);
    filters->addWidget(m_editBills);

    QToolButton *refresh = iconButton("mr-refresh", "refresh", "Refresh");
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });
    filters->addWidget(refresh);
    column->addWidget(bar);
}

void MonthlyRequirementPage::buildBreakdown(QVBoxLayout *column, QWidget *content)
{
    // A plain QBoxLayout, because its direction can be switched later: applyWidth turns the three
    // cards from a row into a column and back without rebuilding them.
    m_breakdown = new QBoxLayout(QBoxLayout::LeftToRight);
    m_breakdown->setSpacing(ThemePalette::kSpaceMedium);
    // Besides making the label, this enters it in m_amounts under its object name. An amount label
    // left out of that map would never be filled, since setAmount looks labels up there.
    const auto amountLabel = [this](const QString &name, QWidget *parent, bool bold) {
        auto *amount = new QLabel(parent);
        amount->setObjectName(name);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont font = amount->font();
            font.setBold(true);
            amount->setFont(font);
        }
        m_amounts.insert(name, amount);
        return amount;
    };
    // Builds one line of a breakdown card: the label on the left, with an optional source text
    // under it, and the amount on the right. Source labels are also collected in m_sourceTexts so
    // that applyWidth can hide them on a narrow page; rows built without a source add nothing to
    // that list.
    const auto row = [&](QVBoxLayout *layout, QWidget *parent, const QString &label, const QString &amountName,
                         bool bold, const char *source = nullptr) {
        auto *line = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *text = new QLabel(label, parent);
        if (bold) {
            QFont font = text->font();
            font.setBold(true);
            text->setFont(font);
        }
        texts->addWidget(text);
        if (source) {
            // Under the label, so that a long source never squeezes the amounts.
            QLabel *from = mutedText(QString::fromLatin1(source), amountName + QStringLiteral("-source"), parent);
            ThemePalette::applyFont(from, ThemeFont::Fine, false);
            m_sourceTexts.append(from);
            texts->addWidget(from);
        }
        line->addLayout(texts, 1);
        line->addWidget(amountLabel(amountName, parent, bold));
        layout->addLayout(line);
    };

    QFrame *need = card(QStringLiteral("mr-requirement-card"), content);
    auto *needLayout = new QVBoxLayout(need);
    needLayout->addWidget(cardTitle(QStringLiteral("Monthly Expense Requirement"), need));
    for (const Line &line : kLines)
        row(needLayout, need, QString::fromLatin1(line.label), QStringLiteral("mr-need-") + QLatin1String(line.key),
            false, line.source);
    m_supplierToggle = new QToolButton(need);
    m_supplierToggle->setObjectName(QStringLiteral("mr-supplier-details"));
    m_supplierToggle->setText(QStringLiteral("Supplier due details"));
    m_supplierToggle->setCheckable(true);
    m_supplierToggle->setAutoRaise(true);
    m_supplierToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_supplierToggle->setArrowType(Qt::RightArrow);
    needLayout->addWidget(m_supplierToggle);
    // A busy file owes on thousands of bills: the rows are a list model,
    // drawn as they scroll into view.
    m_supplierModel = new PagedTableModel(
        {{QStringLiteral("entry"), QStringLiteral("Supplier due")},
         {QStringLiteral("unpaid"), QStringLiteral("Unpaid"), Qt::AlignRight | Qt::AlignVCenter}},
        [this](int offset, int limit) { return supplierRowsPage(offset, limit); }, kSupplierPage, this);
    auto *list = new QTableView(need);
    list->setObjectName(QStringLiteral("mr-supplier-rows"));
    list->setModel(m_supplierModel);
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Every row has the same fixed height, so the view need not measure the texts of a long list.
    // Two text lines are allowed for because supplierRowsPage puts a line break into each entry.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(QFontMetrics(list->font()).lineSpacing() * 2 +
                                                  ThemePalette::kSpaceSmall);
    list->setShowGrid(false);
    list->setWordWrap(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    // The height is fixed at six rows and longer lists scroll inside the table. With rows of 40
    // pixels that is 40 * 6 + 2 = 242. A table as tall as all its rows would have every row in
    // view at once and defeat the paged loading.
    list->setFixedHeight(list->verticalHeader()->defaultSectionSize() * kSupplierRowsShown + 2);
    list->hide();
    m_supplierRows = list;
    needLayout->addWidget(m_supplierRows);
    // Opening and closing changes nothing but the arrow and the visibility; the rows are already
    // in the model. showSupplierRows reads the checked state again after each load, so an open
    // list stays open.
    connect(m_supplierToggle, &QToolButton::toggled, this, [this](bool open) {
        m_supplierToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_supplierRows->setVisible(open);
    });
    needLayout->addWidget(divider(need));
    row(needLayout, need, QStringLiteral("TOTAL REQUIRE MONEY"), QStringLiteral("mr-need-total"), true);
    needLayout->addStretch(1);
    m_breakdown->addWidget(need, 1);

    QFrame *paid = card(QStringLiteral("mr-paid-card"), content);
    auto *paidLayout = new QVBoxLayout(paid);
    paidLayout->addWidget(cardTitle(QStringLiteral("Already Paid This Month"), paid));
    for (const Line &line : kLines)
        row(paidLayout, paid, QString::fromLatin1(line.label), QStringLiteral("mr-paid-") + QLatin1String(line.key),
            false);
    paidLayout->addWidget(divider(paid));
    row(paidLayout, paid, QStringLiteral("ALREADY PAID MONEY"), QStringLiteral("mr-paid-total"), true);
    paidLayout->addWidget(mutedText(QStringLiteral("Rent / EB / Mobile / Internet payments are linked automatically "
                                                   "from Accounts Expenses for the selected payment month."),
                                    QStringLiteral("mr-paid-note"), paid));
    paidLayout->addStretch(1);
    m_breakdown->addWidget(paid, 1);

    QFrame *money = card(QStringLiteral("mr-money-card"), content);
    auto *moneyLayout = new QVBoxLayout(money);
    moneyLayout->addWidget(cardTitle(QStringLiteral("Current Available Money"), money));
    row(moneyLayout, money, QStringLiteral("Cash"), QStringLiteral("mr-money-cash"), false);
    row(moneyLayout, money, QStringLiteral("Bank / UPI / Digital"), QStringLiteral("mr-money-digital"), false);
    moneyLayout->addWidget(divider(money));
    row(moneyLayout, money, QStringLiteral("HAVING MONEY"), QStringLiteral("mr-money-having"), true);
    // Not entered in m_amounts, because its text is a sentence with the amount inside; showFigures
    // writes it whole and hides it when there is no surplus.
    m_surplus = new QLabel(money);
    m_surplus->setObjectName(QStringLiteral("mr-surplus"));
    m_surplus->setStyleSheet(ThemePalette::textStyle(ThemeColor::Success));
    moneyLayout->addWidget(m_surplus);
    moneyLayout->addStretch(1);
    m_breakdown->addWidget(money, 1);
    column->addLayout(m_breakdown);
}

QWidget *MonthlyRequirementPage::create(NavigationTarget target, const NavigationContext &context)
{
    // The page keeps references to both session and database, so it cannot be built when either
    // pointer is null; the placeholder takes its place in the navigation.
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new MonthlyRequirementPage(*context.session, *context.database, context.session->syncController());
}

void MonthlyRequirementPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

QString MonthlyRequirementPage::monthLabel() const
{
    // March 2026, month number 3, takes index 2 and gives "March 2026". The heading, the paid
    // caption and the bills dialog all use this text.
    return QString::fromLatin1(kMonthNames[m_month.month() - 1]) + QLatin1Char(' ') + QString::number(m_month.year());
}

bool MonthlyRequirementPage::breakdownStacked() const
{
    return m_breakdown->direction() == QBoxLayout::TopToBottom;
}

bool MonthlyRequirementPage::isLoading() const
{
    // True only for a load that shows the progress indicator. A live refresh skips showLoading, so
    // it does not count as loading here and the receipt timer does not wait for it.
    return m_loadState->state() == LoadState::State::Loading;
}

// Starts a read of the current month and branch and returns at once. The future finishes when this
// load ends, when a newer load replaces it, or immediately if the user has no right to the page.
// It carries no error: a failed load finishes it too, and the failure is shown in the error card.
QFuture<void> MonthlyRequirementPage::load()
{
    const int number = m_live->beginLiveLoad();
    // Asked once and kept, so that the sync request and the progress indicator are decided by the
    // same answer. A live refresh does neither and leaves the present figures in view while it
    // reads.
    const bool live = m_live->isRefreshing();
    if (!live)
        m_live->requestBackgroundSync();
    if (!m_session.canViewMonthlyRequirement()) {
        showState();
        return QtFuture::makeReadyFuture();
    }
    // The old error goes, but m_figures stays, so there is something to show if this load fails.
    m_error.clear();
    if (!live)
        m_loadState->showLoading();
    showState();
    // A load still running is superseded: its caller is told it ended.
    if (m_pending)
        m_pending->finish();
    m_pending = std::make_shared<QPromise<void>>();
    m_pending->start();
    // Taken before runLoad on purpose. If runLoad fails during its preparation it finishes and
    // resets m_pending before it returns, and asking m_pending for the future afterwards would go
    // through a null pointer.
    QFuture<void> done = m_pending->future();
    runLoad(number);
    return done;
}

void MonthlyRequirementPage::runLoad(int number)
{
    // Common end for a good read, a failed read and a failed preparation. The content is shown in
    // all three cases, since the error is a card inside the content and not a screen of its own.
    const auto finish = [this] {
        m_loadState->showContent();
        showState();
        Q_EMIT loadFinished();
        if (m_pending) {
            m_pending->finish();
            m_pending.reset();
        }
    };
    // Everything the background read needs from the session is fetched here, on the page's thread,
    // and handed over by value. value(0) gives an empty string when no branch is active, where
    // at(0) would read outside the list.
    QStringList branches;
    QString developerBranch;
    try {
        branches = m_session.allowedBranches(false);
        developerBranch = m_session.company().activeBranchNames().value(0);
        // Tables a new file lacks are made here: the read's connection only reads.
        AccountMovementStore::ensureSources(m_database);
    } catch (const std::exception &error) {
        m_error = ScreenFailure::text(kLoadFailure, error);
        finish();
        return;
    }
    // The month's plans, payrolls, loans and dues are read off the window's
    // thread; the money in hand comes from the kept day totals.
    m_read->start(
        [branches, developerBranch, branch = m_branch, month = m_month](Database &connection) {
            // Runs off the page's thread with the connection it is given. It captures copies and
            // not this, so a month or branch changed meanwhile cannot alter a read in progress.
            // The result type has to match the any_cast in the callback below, which throws on any
            // other type.
            return std::any(MonthlyRequirementLoad(connection, branches, developerBranch).load(branch, month));
        },
        [this, number, finish](const std::any &result, const QString &error) {
            // If load 8 starts while load 7 is reading, the result of 7 is dropped here. It
            // returns without calling finish, because load() already finished the future of 7, and
            // the current m_pending belongs to 8.
            if (!m_live->isLatestLiveLoad(number))
                return;
            // A failed read leaves m_figures untouched, so the last good figures stay under the
            // error card.
            if (error.isEmpty())
                m_figures = std::any_cast<MonthlyRequirementFigures>(result);
            else
                m_error = kLoadFailure + error;
            finish();
        });
}

void MonthlyRequirementPage::changeMonth(int delta)
{
    // m_month is the first of a month, so addMonths never has to shorten the day. Stepping back
    // from January 2026 gives December 2025, and the year box follows in showFilters.
    setMonth(m_month.addMonths(delta));
}

void MonthlyRequirementPage::setMonth(const QDate &day)
{
    // Any day of the month will do: 17 March becomes 1 March before it is compared. An invalid
    // date, or the month already shown, returns without a load.
    const QDate first(day.year(), day.month(), 1);
    if (!first.isValid() || first == m_month)
        return;
    m_month = first;
    load();
}

void MonthlyRequirementPage::thisMonth()
{
    const QDate today = m_session.now().date();
    // setMonth does nothing for the month already shown, so the button calls load() itself in that
    // case and still brings fresh figures.
    if (QDate(today.year(), today.month(), 1) == m_month)
        load();
    else
        setMonth(today);
}

void MonthlyRequirementPage::setBranch(const QString &branch)
{
    // An empty name is ignored, as is the branch already shown, so choosing the same entry again
    // does not read twice.
    if (branch.isEmpty() || branch == m_branch)
        return;
    m_branch = branch;
    load();
}

void MonthlyRequirementPage::editManualBills()
{
    if (!m_session.canViewMonthlyRequirement())
        return;
    // The edit button is disabled for all branches as well; this test covers a call that arrives
    // another way. A plan is saved under one branch name, so a combined view has nowhere to write
    // it.
    if (AllBranches::is(m_branch)) {
        SnackBar::showMessage(this, QStringLiteral("Select one branch before editing monthly bills."));
        return;
    }
    // The plan amounts and notes are copied into a Values before the dialog opens. A live refresh
    // may replace m_figures while it is open, and what the user is editing does not change.
    const MonthlyRequirementFigures::BillAmounts &plan = m_figures.plan;
    const std::optional<MonthlyBillsDialog::Values> values = MonthlyBillsDialog::ask(
        this, monthLabel(), m_branch, {plan.rent, plan.ebBill, plan.mobileBill, plan.internetBill, m_figures.notes});
    if (!values)
        return;
    try {
        MonthlyRequirementStore(m_database)
            .saveMonthlyRequirementPlan(m_branch, MonthlyRequirementCalculation::monthKey(m_month), values->rent,
                                        values->ebBill, values->mobileBill, values->internetBill, values->notes);
    } catch (const std::exception &error) {
        // After a failed save there is no reload: the page keeps its figures and the error is
        // shown in the snack bar.
        SnackBar::showError(this, ScreenFailure::text(error));
        return;
    }
    // The message waits until the reload has ended, so it normally appears beside the new figures.
    // It is also shown when that reload fails, which is right for the text, since the save itself
    // has gone through by then. Passing this as context ties the callback to the page, so it does
    // not run on a destroyed one.
    load().then(this, [this] { SnackBar::showSuccess(this, QStringLiteral("Monthly requirement saved.")); });
}

void MonthlyRequirementPage::scheduleReceiptRefresh()
{
    // Restarts the wait if the timer is already running; five changes in quick succession still
    // give one load.
    m_receiptTimer->start();
}

void MonthlyRequirementPage::showState()
{
    // Tested on every call and not just at construction, so a right withdrawn while the page is
    // open turns it to the denied label the next time the state is shown.
    if (!m_session.canViewMonthlyRequirement()) {
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentWidget(m_loadState);
    showFilters();
    showFigures();
}

void MonthlyRequirementPage::showFilters()
{
    // Without the blockers, setting an index would act like a choice by the user. The branch box
    // shows why it matters: when m_branch is no longer listed the first entry is shown, and a live
    // signal would pass that entry to setBranch and really switch the page to it.
    const QSignalBlocker monthBlock(m_monthBox);
    const QSignalBlocker yearBlock(m_yearBox);
    const QSignalBlocker branchBlock(m_branchBox);
    m_monthBox->setCurrentIndex(m_month.month() - 1);
    // A year outside the list shows as the list's hint.
    const int yearIndex = m_yearBox->findData(m_month.year());
    // With a list that ends at 2030 and a page on 2031, findData returns -1, no entry is selected
    // and the box displays the placeholder "2031".
    m_yearBox->setPlaceholderText(QString::number(m_month.year()));
    m_yearBox->setCurrentIndex(yearIndex);

    const QStringList branches = m_session.allowedBranches(true);
    QStringList listed;
    for (int i = 0; i < m_branchBox->count(); ++i)
        listed << m_branchBox->itemText(i);
    // The entries are replaced only when the list differs. showState runs before and after a load,
    // so the usual case is an unchanged list that can be left alone.
    if (listed != branches) {
        m_branchBox->clear();
        m_branchBox->addItems(branches);
    }
    // A branch no longer listed leaves the first entry shown; the page keeps it.
    m_branchBox->setCurrentIndex(std::max<int>(0, static_cast<int>(branches.indexOf(m_branch))));

    const bool all = AllBranches::is(m_branch);
    m_editBills->setEnabled(!all);
    m_heading->setText(monthLabel() + QStringLiteral(" • ") + m_branch);
    m_carriedHint->setVisible(m_figures.carried);
    m_allBranchesHint->setVisible(all);
    m_errorCard->setText(m_error);
    m_errorCard->setVisible(!m_error.isEmpty());
}

void MonthlyRequirementPage::setAmount(const QString &name, double amount)
{
    // A name missing from the map yields a null pointer and is skipped without a message, so the
    // names used in showFigures must match the object names given when the labels were built.
    if (QLabel *label = m_amounts.value(name))
        label->setText(MoneyText::screen(amount));
}

void MonthlyRequirementPage::showFigures()
{
    const MonthlyRequirementFigures &f = m_figures;
    setAmount(QStringLiteral("mr-card-total-amount"), f.totalNeed());
    setAmount(QStringLiteral("mr-card-paid-amount"), f.alreadyPaidMoney());
    setAmount(QStringLiteral("mr-card-having-amount"), f.having());
    setAmount(QStringLiteral("mr-card-required-amount"), f.requiredMoney());
    m_paidCaption->setText(QStringLiteral("Paid in ") + monthLabel() + QStringLiteral(" only"));
    // Compared to the paisa shown, so that exactly 0.01 reads as nothing left.
    m_requiredCaption->setText(Money::roundPaise(f.requiredMoney()) > Money::kTolerance
                                   ? QStringLiteral("Total - Paid - Having")
                                   : QStringLiteral("No additional money required"));

    const MonthlyRequirementFigures::BillAmounts bills = f.billsNeed();
    // Seven values in the order of kLines. Index 5, for example, is the loan line and takes
    // loanEmi.total here and loanEmi.paid in the array below.
    const double need[] = {f.payroll.total,    bills.rent,      bills.ebBill,        bills.mobileBill,
                           bills.internetBill, f.loanEmi.total, f.supplierDues.total};
    const double paid[] = {f.payroll.paid,           f.billsPaid.rent, f.billsPaid.ebBill, f.billsPaid.mobileBill,
                           f.billsPaid.internetBill, f.loanEmi.paid,   f.supplierDues.paid};
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
        setAmount(QStringLiteral("mr-need-") + QLatin1String(kLines[i].key), need[i]);
        setAmount(QStringLiteral("mr-paid-") + QLatin1String(kLines[i].key), paid[i]);
    }
    setAmount(QStringLiteral("mr-need-total"), f.totalNeed());
    setAmount(QStringLiteral("mr-paid-total"), f.alreadyPaidMoney());
    setAmount(QStringLiteral("mr-money-cash"), f.cash);
    setAmount(QStringLiteral("mr-money-digital"), f.digital);
    setAmount(QStringLiteral("mr-money-having"), f.having());
    // Rounded to paise before the comparison, so that leftovers of floating-point arithmetic do
    // not bring up a surplus line. With 5000 in hand and 3200 still to pay the difference is 1800
    // and the line appears; with equal amounts it stays hidden.
    const bool surplus = Money::roundPaise(f.having() - f.remainingPlanBeforeHaving()) > Money::kTolerance;
    m_surplus->setText(surplus ? QStringLiteral("Surplus after remaining requirement: ") +
                                     MoneyText::screen(f.surplusMoney())
                               : QString());
    m_surplus->setVisible(surplus);
    // Trimming only decides whether the card is shown, so notes made of blanks count as none. The
    // text itself is displayed as it was stored.
    const QString notes = f.notes.trimmed();
    m_notes->setText(QStringLiteral("Notes: ") + f.notes);
    m_notesCard->setVisible(!notes.isEmpty());
    showSupplierRows();
}

void MonthlyRequirementPage::showSupplierRows()
{
    const bool any = !m_figures.supplierDueRows.isEmpty();
    m_supplierToggle->setVisible(any);
    // The list needs both conditions: rows to show and an open toggle. When a month without dues
    // hides both widgets the toggle keeps its checked state, so the list is open again at the next
    // month that has rows.
    m_supplierRows->setVisible(any && m_supplierToggle->isChecked());
    // The model holds formatted pages of the earlier figures, so it must be reloaded whenever
    // m_figures may have changed. The first page is then requested here instead of waiting for the
    // view to ask.
    m_supplierModel->reload();
    if (m_supplierModel->canFetchMore({}))
        m_supplierModel->fetchMore({});
}

QList<QVariantMap> MonthlyRequirementPage::supplierRowsPage(int offset, int limit) const
{
    QList<QVariantMap> page;
    const QList<QVariantMap> &rows = m_figures.supplierDueRows;
    // Stops at the end of the rows or after limit entries, whichever comes first. With 120 rows
    // and pages of 50 the calls return 50, 50 and 20, and an offset of 120 or more returns an
    // empty page. The sum is made in qsizetype, so a large offset does not overflow an int.
    for (qsizetype i = offset; i < rows.size() && i < qsizetype(offset) + limit; ++i) {
        const QVariantMap &row = rows.at(i);
        const QDate due = row.value(QStringLiteral("due")).toDate();
        // A row marked as opening balance gets a fixed text and its date is not shown. The others
        // are written day-month-year without leading zeros, so 5 March 2026 reads "Due: 5-3-2026".
        const QString subtitle = row.value(QStringLiteral("opening")).toBool()
                                     ? QStringLiteral("Opening balance carried as overdue")
                                     : QStringLiteral("Due: %1-%2-%3").arg(due.day()).arg(due.month()).arg(due.year());
        page.append(
            {{QStringLiteral("entry"), row.value(QStringLiteral("supplier")).toString() + QStringLiteral(" • ") +
                                           row.value(QStringLiteral("purchase")).toString() + QLatin1Char('\n') +
                                           subtitle},
             {QStringLiteral("unpaid"),
              QStringLiteral("Unpaid ") + MoneyText::screen(row.value(QStringLiteral("remaining")).toDouble())}});
    }
    return page;
}

void MonthlyRequirementPage::applyWidth()
{
    // Called from the constructor and on each resize, so the arrangement depends on the present
    // width alone. The cards stand side by side from kSideBySideWidth upwards, that width
    // included, and below it one under another.
    m_breakdown->setDirection(width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const bool sources = width() >= kSourceTextWidth;
    // as_const keeps the range loop from detaching the shared Qt list just to read its pointers.
    for (QLabel *source : std::as_const(m_sourceTexts))
        source->setVisible(sources);
}

void MonthlyRequirementPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

} // namespace erp

#include "moc_monthly_requirement_page.cpp"
