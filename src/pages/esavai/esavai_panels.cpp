/*
 * Provides the tabs for recording expenses, browsing stored bills and reading totals for a period.
 * None of them reads in its constructor: showEvent() starts the first read, and a failed read is
 * reported in a line over the data, which stays as it was. The expense panel stores an entry,
 * lists again and then runs the callback set by the page. The history panel keeps its bills in
 * m_rows in step with the list widget, so a row number finds the bill to print. The report panel
 * turns the chosen period into two dates and reads its tiles again whenever the period changes.
 */
#include "pages/esavai/esavai_panels.h"

#include "database/esavai/esavai_bill_store.h"
#include "database/esavai/esavai_expense_store.h"
#include "pages/esavai/esavai_receipt_printer.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "widgets/confirm_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/internal_bill_actions.h"
#include "widgets/load_state.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include "utils/money_text.h"
#include "widgets/wrap_layout.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

namespace {

// The store is asked without a limit and load() stops after this many rows, so which expenses
// appear depends on the order the store returns them in.
constexpr int kRecentExpenses = 30;
// Bills listed at a time; "Load more" adds the next page.
constexpr int kHistoryRows = 50;

} // namespace

EsavaiExpensePanel::EsavaiExpensePanel(Database &database, QWidget *parent) : QWidget(parent), m_database(database)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    auto *card = new QFrame(this);
    card->setFrameShape(QFrame::StyledPanel);
    auto *form = new QGridLayout(card);
    form->addWidget(new QLabel(QStringLiteral("Expense Category"), card), 0, 0, 1, 2);
    m_category = new QComboBox(card);
    m_category->setObjectName(QStringLiteral("esavai-expense-category"));
    // These texts are stored as the category, and save() compares against "Salary" to pick the
    // payroll warning. Renaming an entry changes both the stored value and, for that one, the
    // warning.
    m_category->addItems({QStringLiteral("Paper Purchase"), QStringLiteral("Other Material Purchase"),
                          QStringLiteral("Salary"), QStringLiteral("Internet Bill"), QStringLiteral("Other Expense")});
    form->addWidget(m_category, 1, 0, 1, 2);
    m_description = new QLineEdit(card);
    m_description->setObjectName(QStringLiteral("esavai-expense-description"));
    m_description->setPlaceholderText(QStringLiteral("Description"));
    form->addWidget(m_description, 2, 0, 1, 2);
    m_amount = new QLineEdit(card);
    m_amount->setObjectName(QStringLiteral("esavai-expense-amount"));
    m_amount->setPlaceholderText(QStringLiteral("Amount"));
    MoneyFieldValidator::apply(m_amount);
    form->addWidget(m_amount, 3, 0);
    m_paymentMode = new QComboBox(card);
    m_paymentMode->setObjectName(QStringLiteral("esavai-expense-mode"));
    m_paymentMode->addItems({QStringLiteral("Cash"), QStringLiteral("Bank"), QStringLiteral("UPI")});
    form->addWidget(m_paymentMode, 3, 1);
    m_reference = new QLineEdit(card);
    m_reference->setObjectName(QStringLiteral("esavai-expense-reference"));
    m_reference->setPlaceholderText(QStringLiteral("Bill / Reference No. (optional)"));
    form->addWidget(m_reference, 4, 0, 1, 2);
    m_remarks = new QPlainTextEdit(card);
    m_remarks->setObjectName(QStringLiteral("esavai-expense-remarks"));
    m_remarks->setPlaceholderText(QStringLiteral("Remarks"));
    // Room for two lines of text plus 16 px: a line spacing of 17 gives a height of 50.
    m_remarks->setFixedHeight(m_remarks->fontMetrics().lineSpacing() * 2 + 16);
    // Tab moves on to the save button instead of typing a tab character into the remarks.
    m_remarks->setTabChangesFocus(true);
    form->addWidget(m_remarks, 5, 0, 1, 2);
    m_saveButton = new QPushButton(QStringLiteral("SAVE E-SEVAI EXPENSE"), card);
    m_saveButton->setObjectName(QStringLiteral("esavai-save-expense"));
    m_saveButton->setAutoDefault(false);
    FilledButton::apply(m_saveButton, ThemeColor::Primary, QStringLiteral("save"));
    connect(m_saveButton, &QPushButton::clicked, this, &EsavaiExpensePanel::save);
    form->addWidget(m_saveButton, 6, 0, 1, 2);
    layout->addWidget(card);

    auto *heading = new QLabel(QStringLiteral("Recent E-Sevai Expenses"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    m_loadFailure = LoadState::errorLine(QStringLiteral("esavai-expense-load-failure"), this);
    layout->addWidget(m_loadFailure);
    m_recent = new QListWidget(this);
    m_recent->setObjectName(QStringLiteral("esavai-recent-expenses"));
    layout->addWidget(m_recent, 1);
}

void EsavaiExpensePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded)
        load();
}

void EsavaiExpensePanel::load()
{
    // Set before the read, so a failed one counts as well: showing the tab again does not retry,
    // and the next read is the one after a save.
    m_loaded = true;
    try {
        const Rows expenses = EsavaiExpenseStore(m_database).esavaiExpenses();
        // Cleared only after the read has returned, so a failure leaves the earlier entries in
        // place.
        m_recent->clear();
        for (qsizetype i = 0; i < expenses.size() && i < kRecentExpenses; ++i) {
            const Row &row = expenses.at(i);
            // Each entry is one text of three lines: category and amount, description, then date
            // and payment mode. recentTitles() cuts out the first line, so the order matters.
            m_recent->addItem(row.value(QStringLiteral("category")).toString() + QStringLiteral(" • ") +
                              MoneyText::screen(row.value(QStringLiteral("amount")).toDouble()) + QLatin1Char('\n') +
                              row.value(QStringLiteral("description")).toString() + QLatin1Char('\n') +
                              AppDate::format(row.value(QStringLiteral("expense_date")), QString()) +
                              QStringLiteral(" • ") + row.value(QStringLiteral("payment_mode")).toString());
        }
        m_loadFailure->hide();
    } catch (const std::exception &error) {
        m_loadFailure->setText(ScreenFailure::text(QStringLiteral("Could not load E-Sevai expenses: "), error));
        m_loadFailure->show();
    }
}

QStringList EsavaiExpensePanel::recentTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_recent->count(); ++i)
        titles << m_recent->item(i)->text().section(QLatin1Char('\n'), 0, 0);
    return titles;
}

// Checks the amount, asks about double entry, stores, and only then clears the form. A refusal, a
// cancel or a failed store leaves everything typed in place for another try.
void EsavaiExpensePanel::save()
{
    // Callers can reach save() directly, so disabling the button alone would not stop a second
    // call while one is storing or refreshing.
    if (m_saving)
        return;
    bool ok = false;
    const double amount = m_amount->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(amount) || amount <= 0.0) {
        SnackBar::showError(this, QStringLiteral("Enter a valid expense amount."));
        return;
    }
    const QString category = m_category->currentText();
    const QString warning =
        category == QLatin1String("Salary")
            ? QStringLiteral("Save this Salary only if it is NOT already recorded in the main Payroll module. "
                             "Otherwise it will be counted twice in Profit & Loss.")
            : QStringLiteral("Save this only if the same expense is NOT already recorded in the main Expense module.");
    if (!ConfirmDialog::ask(this, QStringLiteral("Avoid Double Entry"), warning, QStringLiteral("CANCEL"),
                            QStringLiteral("SAVE E-SEVAI EXPENSE")))
        return;

    m_saving = true;
    m_saveButton->setEnabled(false);
    try {
        // The values are matched by position and six of the seven are strings, so swapping two of
        // them would still compile. The form has no date field; the moment of saving, in local
        // time, is stored.
        EsavaiExpenseStore(m_database)
            .addEsavaiExpense({category, m_description->text().trimmed(),
                               QDateTime::currentDateTime().toString(Qt::ISODateWithMs), m_paymentMode->currentText(),
                               m_reference->text().trimmed(), m_remarks->toPlainText().trimmed(), amount});
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save expense: "), error);
        // This early return skips the reset at the end of the method. Without these two lines no
        // further expense could be saved.
        m_saving = false;
        m_saveButton->setEnabled(true);
        return;
    }
    // Category and payment mode keep their selection; only the typed fields are emptied.
    m_description->clear();
    m_amount->clear();
    m_reference->clear();
    m_remarks->clear();
    load();
    SnackBar::showMessage(this, QStringLiteral("E-Sevai expense saved."));
    // The expense is already stored here, so an exception from the callback is reported as a
    // failed refresh, not a failed save, and the button is still enabled again below.
    if (m_onSaved) {
        try {
            m_onSaved();
        } catch (const std::exception &error) {
            ScreenFailure::show(this, QStringLiteral("Could not refresh E-Sevai expenses: "), error);
        }
    }
    m_saving = false;
    m_saveButton->setEnabled(true);
}

// Defined here because the header only forward-declares EsavaiReceiptPrinter, and unique_ptr needs
// the complete type to delete it.
EsavaiHistoryPanel::~EsavaiHistoryPanel() = default;

// The receipt printer gets the service at once, but the bill cards get it when addCard() builds
// them, so cards already listed keep the earlier one until the next reload. The panel does not
// delete the service; the caller keeps it alive.
void EsavaiHistoryPanel::setPrintDialog(PrintDialogService *printDialog)
{
    m_printer->setPrintDialog(printDialog);
    m_printDialog = printDialog;
}

void EsavaiHistoryPanel::printRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // A copy, so the bill stays valid even if m_rows is cleared before print() returns. The bill's
    // figures are those listed, while its lines are read now by id.
    const Row bill = m_rows.at(row);
    try {
        const QList<QVariantMap> items =
            EsavaiBillStore(m_database).esavaiBillItems(bill.value(QStringLiteral("id")).toLongLong());
        m_printer->print(bill, items, m_session.company().headOfficeCity());
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not print receipt: "), error);
    }
}

EsavaiHistoryPanel::EsavaiHistoryPanel(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_printer(std::make_unique<EsavaiReceiptPrinter>(this))
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 12, 12, 0);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("esavai-history-search"));
    m_search->setPlaceholderText(QStringLiteral("Search Bill / Customer / Mobile"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::returnPressed, this, &EsavaiHistoryPanel::reload);
    top->addWidget(m_search, 1);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("esavai-history-kind"));
    m_kind->addItem(QStringLiteral("All"), QStringLiteral("ALL"));
    m_kind->addItem(QStringLiteral("Xerox"), QStringLiteral("XEROX"));
    m_kind->addItem(QStringLiteral("E-Sevai"), QStringLiteral("ESAVAI"));
    // Connected after the items are added: the first one moves the index from -1 to 0, which would
    // call reload() before m_list and m_view exist.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &EsavaiHistoryPanel::reload);
    top->addWidget(m_kind);
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("esavai-history-refresh"));
    refresh->setText(QStringLiteral("↻"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &EsavaiHistoryPanel::reload);
    top->addWidget(refresh);
    layout->addLayout(top);
    m_loadFailure = LoadState::errorLine(QStringLiteral("esavai-history-load-failure"), this);
    layout->addWidget(m_loadFailure);

    // A failed read keeps the bills shown above it, in the line over the list.
    m_view = new LoadState(this);
    m_list = new QListWidget(m_view);
    m_list->setObjectName(QStringLiteral("esavai-history-list"));
    m_view->setEmptyText(QStringLiteral("No E-Sevai bills found."));
    m_view->setContent(m_list);
    connect(m_view, &LoadState::retryRequested, this, [this] {
        m_view->showLoading();
        showPage(false);
    });
    layout->addWidget(m_view, 1);
    m_more = new QPushButton(QStringLiteral("Load more"), this);
    m_more->setObjectName(QStringLiteral("esavai-history-more"));
    m_more->hide();
    connect(m_more, &QPushButton::clicked, this, &EsavaiHistoryPanel::loadMore);
    layout->addWidget(m_more, 0, Qt::AlignHCenter);
}

void EsavaiHistoryPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a minimised window being
    // restored. Skipping them keeps the extra pages already loaded; switching to the tab does read
    // again.
    if (!event->spontaneous())
        reload();
}

// Starts again at the first page with the current kind and search text, dropping the pages added
// by loadMore().
void EsavaiHistoryPanel::reload()
{
    showPage(false);
}

void EsavaiHistoryPanel::loadMore()
{
    showPage(true);
}

// Reads one page and either replaces the list or extends it. The filters are taken from the fields
// at the time of the call.
void EsavaiHistoryPanel::showPage(bool more)
{
    const QString kind = m_kind->currentData().toString();
    try {
        // The number of bills already held is the starting point: with 50 shown, the next page
        // skips 50. "ALL" is passed on as a null string instead of a kind.
        const Rows bills = EsavaiBillStore(m_database)
                               .esavaiBills(kind == QLatin1String("ALL") ? QString() : kind, m_search->text(),
                                            kHistoryRows, more ? m_rows.size() : 0);
        // List and m_rows are emptied together and only after a successful read, so their row
        // numbers keep matching and a failure loses nothing.
        if (!more) {
            m_list->clear();
            m_rows.clear();
        }
        for (const Row &bill : bills) {
            // Appended first, because addCard() reads the bill back from m_rows by its number.
            m_rows.append(bill);
            addCard(static_cast<int>(m_rows.size() - 1));
        }
        // A full page is taken as a sign of more. With 120 matches the reads bring 50, 50 and 20,
        // and the button goes after the third; with exactly 100 it goes after a third read that
        // brings none.
        m_more->setVisible(bills.size() == kHistoryRows);
        // Tests the bills held, not the page just read, so an empty further page does not replace
        // the list with the empty text.
        if (m_rows.isEmpty())
            m_view->showEmpty();
        else
            m_view->showContent();
        m_loadFailure->hide();
    } catch (const std::exception &error) {
        const QString text = ScreenFailure::text(QStringLiteral("Could not load E-Sevai bills: "), error);
        // With no bills shown yet the failure takes the list's place.
        if (m_view->state() == LoadState::State::Loading || m_view->state() == LoadState::State::Error) {
            m_view->showErrorText(text);
            return;
        }
        // A list or the empty text is already showing and stays. m_rows is unchanged too, so the
        // cards can still print.
        m_loadFailure->setText(text);
        m_loadFailure->show();
    }
}

void EsavaiHistoryPanel::addCard(int row)
{
    const Row &bill = m_rows.at(row);
    QString name = bill.value(QStringLiteral("customer_name")).toString().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Walk-in");
    const QString title = bill.value(QStringLiteral("bill_number")).toString() + QStringLiteral(" • ") + name;
    // Constructing the item with the list as parent appends it, so cards stand in the same order
    // as m_rows.
    auto *item = new QListWidgetItem(m_list);
    // The item has no text of its own, as the card widget draws everything; shownTitles() reads
    // the title from here.
    item->setData(Qt::UserRole, title);
    auto *card = new QWidget(m_list);
    auto *cardLayout = new QHBoxLayout(card);
    auto *text =
        new QLabel(title + QLatin1Char('\n') + AppDate::format(bill.value(QStringLiteral("bill_date")), QString()) +
                       QStringLiteral(" • ") + bill.value(QStringLiteral("payment_status")).toString() +
                       QStringLiteral(" • ") + bill.value(QStringLiteral("payment_mode")).toString(),
                   card);
    cardLayout->addWidget(text, 1);
    // An edit, later payment, cancellation or deletion lists again, once the
    // menu's action has returned.
    auto *actions = new InternalBillActions(
        m_session, m_database, bill, false, [this] { QTimer::singleShot(0, this, &EsavaiHistoryPanel::reload); }, card);
    actions->setPrintDialog(m_printDialog);
    actions->setFileDialogs(m_fileDialogs);
    cardLayout->addWidget(actions);
    auto *amount = new QLabel(MoneyText::screen(bill.value(QStringLiteral("grand_total")).toDouble()), card);
    QFont bold = amount->font();
    bold.setBold(true);
    amount->setFont(bold);
    cardLayout->addWidget(amount);
    auto *print = new QToolButton(card);
    print->setObjectName(QStringLiteral("esavai-history-print"));
    print->setText(QStringLiteral("🖨"));
    print->setToolTip(QStringLiteral("Print / PDF"));
    // Holds the row number, not the bill. That stays right because rows are only appended, or
    // cleared along with their cards.
    connect(print, &QToolButton::clicked, this, [this, row] { printRow(row); });
    cardLayout->addWidget(print);
    // A list does not size its rows from the item widget. The hint is taken once the card is
    // complete, or the row would be too small for it.
    item->setSizeHint(card->sizeHint());
    m_list->setItemWidget(item, card);
}

// The list may hold items while the empty text, a failure or the loading view covers it, so titles
// are given only when the list itself is showing.
QStringList EsavaiHistoryPanel::shownTitles() const
{
    QStringList titles;
    if (m_view->state() != LoadState::State::Content)
        return titles;
    for (int i = 0; i < m_list->count(); ++i)
        titles << m_list->item(i)->data(Qt::UserRole).toString();
    return titles;
}

QString EsavaiHistoryPanel::emptyText() const
{
    return m_view->emptyText();
}

EsavaiReportPanel::EsavaiReportPanel(Database &database, QWidget *parent) : QWidget(parent), m_database(database)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Period: "), this));
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("esavai-report-period"));
    m_period->addItems({QStringLiteral("Today"), QStringLiteral("Week"), QStringLiteral("Month"),
                        QStringLiteral("Year"), QStringLiteral("All")});
    // Chosen before the signal is connected, so setting the default does not start a read.
    m_period->setCurrentText(QStringLiteral("Month"));
    connect(m_period, &QComboBox::currentIndexChanged, this, &EsavaiReportPanel::load);
    row->addWidget(m_period);
    row->addStretch();
    layout->addLayout(row);
    m_loadFailure = LoadState::errorLine(QStringLiteral("esavai-report-load-failure"), this);
    layout->addWidget(m_loadFailure);

    auto *tileRow = new QWidget(this);
    auto *tiles = new WrapLayout(tileRow, 10);
    tiles->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char *, const char *> specs[] = {
        {"Xerox Income", "xerox_income"}, {"E-Sevai Service Income", "esavai_income"},
        {"Cash In", "cash_in"},           {"Bank Cash Used", "cash_use"},
        {"E-Sevai Expenses", "expenses"}, {"E-Sevai Net Profit", "net_profit"},
    };
    for (const auto &[label, key] : specs) {
        auto *tile = new QFrame(tileRow);
        tile->setFrameShape(QFrame::StyledPanel);
        tile->setFixedWidth(230);
        auto *box = new QVBoxLayout(tile);
        box->addWidget(new QLabel(QString::fromUtf8(label), tile));
        auto *value = new QLabel(MoneyText::screen(0), tile);
        value->setObjectName(QStringLiteral("esavai-report-") + QString::fromUtf8(key));
        // load() finds each tile's figure through this property, so the label can be reworded
        // without touching the lookup.
        value->setProperty("summaryKey", QString::fromUtf8(key));
        QFont big = value->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.4);
        value->setFont(big);
        box->addWidget(value);
        tiles->addWidget(tile);
        m_tiles.append({QString::fromUtf8(label), value});
    }
    layout->addWidget(tileRow);
    auto *rule =
        new QLabel(QStringLiteral("Accounting rule: Xerox revenue + E-Sevai service margin are income. Customer "
                                  "pass-through bank usage is shown in Cash Flow but is not treated as an "
                                  "extra P&L expense. E-Sevai Expenses reduce E-Sevai profit. This module is "
                                  "Non-GST."),
                   this);
    rule->setWordWrap(true);
    rule->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(rule);
    layout->addStretch();
}

void EsavaiReportPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A period changed before the tab is first shown has already loaded and set m_loaded, so the
    // figures are not read twice.
    if (!m_loaded)
        load();
}

// Bounds cover the whole period, so the last day can lie after today. A text that matches none of
// the cases gives two invalid dates, just as "All" does.
std::pair<QDate, QDate> EsavaiReportPanel::periodBounds(const QString &period, const QDate &today)
{
    if (period == QLatin1String("Today"))
        return {today, today};
    if (period == QLatin1String("Week")) {
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday. A Wednesday goes back 1 - 3 = -2
        // days, and a Sunday goes back 6, so it closes the week instead of opening one.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    if (period == QLatin1String("Month")) {
        const QDate first(today.year(), today.month(), 1);
        // Stepping to the next month's first day and back by one gives the right length for each
        // month, leap years included; December passes through January and ends on the 31st.
        return {first, first.addMonths(1).addDays(-1)};
    }
    if (period == QLatin1String("Year"))
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    return {};
}

// Works through the combo box, whose change signal runs load(). Setting the period already chosen,
// or a text not in the list, changes nothing and reads nothing.
void EsavaiReportPanel::setPeriod(const QString &period)
{
    m_period->setCurrentText(period);
}

// Looks up by the label shown on the tile and gives an empty string for an unknown one.
QString EsavaiReportPanel::tileText(const QString &label) const
{
    for (const auto &[name, value] : m_tiles) {
        if (name == label)
            return value->text();
    }
    return {};
}

void EsavaiReportPanel::load()
{
    m_loaded = true;
    const auto [first, last] = periodBounds(m_period->currentText(), QDate::currentDate());
    try {
        // Invalid dates, as for "All", are passed as null strings rather than as formatted text.
        const QVariantMap summary = EsavaiBillStore(m_database)
                                        .esavaiSummary(first.isValid() ? first.toString(Qt::ISODate) : QString(),
                                                       last.isValid() ? last.toString(Qt::ISODate) : QString());
        for (const auto &[name, value] : m_tiles)
            value->setText(MoneyText::screen(summary.value(value->property("summaryKey").toString()).toDouble()));
        m_loadFailure->hide();
    } catch (const std::exception &error) {
        m_loadFailure->setText(ScreenFailure::text(QStringLiteral("Could not load E-Sevai report: "), error));
        m_loadFailure->show();
    }
}

} // namespace erp

#include "moc_esavai_panels.cpp"
