/*
 * Searches the developer sales and lists them as cards, reading rows from the store in steps. Each
 * change of the search text reads the first page and the total, and the card list is told the
 * total while m_rows holds just the rows read so far. When the list needs more, readRows() appends
 * the next stretch for the same search. A change made through a card's bill actions leads back to
 * load(), which starts again from the first page.
 */
#include "pages/developer/developer_sales_history_panel.h"

#include "database/developer/developer_sale_store.h"
#include "pages/developer/developer_card_list.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/internal_bill_actions.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

// Serves both the card's first line and the title given to the card list, so the two agree: number
// "12" and product "Shop" give "12 • Shop".
QString title(const QVariantMap &sale)
{
    return RowValue::text(sale, QStringLiteral("sale_number")) + QStringLiteral(" • ") +
           RowValue::text(sale, QStringLiteral("product_name"));
}

} // namespace

DeveloperSalesHistoryPanel::DeveloperSalesHistoryPanel(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("developer-sales-history-panel"));
    auto *layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("dev-sale-search"));
    m_search->setPlaceholderText(QStringLiteral("Search Developer Sales"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextSecondary)),
                        QLineEdit::LeadingPosition);
    // Every edit of the text queries the store at once, with no delay between keystrokes.
    connect(m_search, &QLineEdit::textChanged, this, &DeveloperSalesHistoryPanel::showCards);
    layout->addWidget(m_search);
    m_cards = new DeveloperCardList(QStringLiteral("dev-sales"), QStringLiteral("No Developer sales found."), this);
    layout->addWidget(m_cards, 1);
}

QStringList DeveloperSalesHistoryPanel::shownTitles() const
{
    return m_cards->shownTitles();
}

QString DeveloperSalesHistoryPanel::emptyText() const
{
    return m_cards->emptyText();
}

void DeveloperSalesHistoryPanel::load()
{
    showCards();
}

// Starts the list over for the current search text. On failure it returns before m_shownSearch and
// m_rows change, so the cards still listed can go on reading under the search they belong to.
void DeveloperSalesHistoryPanel::showCards()
{
    const QString search = m_search->text();
    DeveloperSaleStore::SalePage page;
    try {
        page = DeveloperSaleStore(m_database).developerSalePage(search, DeveloperCardList::kPageSize, 0);
    } catch (const std::exception &error) {
        // The previous sales stay listed.
        ScreenFailure::show(this, QStringLiteral("Could not load sales: "), error);
        return;
    }
    // Kept together with m_rows: later reads use the row count as their offset, which is right
    // just for the search that produced those rows.
    m_shownSearch = search;
    m_rows = page.rows;
    // The count is the number of matching sales, not of rows held, so an index can be used in
    // m_rows only after readRows() has covered it. The callbacks read m_rows when called and so
    // see rows appended later.
    m_cards->setCards(
        static_cast<int>(page.total),
        [this](int index, QWidget *parent) { return buildCard(m_rows.at(index), parent); },
        [this](int index) { return title(m_rows.at(index)); }, [this](int, int end) { return readRows(end); });
}

// Makes sure the rows before end are held, and returns how many of them there are. With 50 rows
// held and end 80, it asks for 30 rows from offset 50; if 20 arrive, it returns 70. With end 40 it
// reads nothing and returns 40.
std::optional<int> DeveloperSalesHistoryPanel::readRows(int end)
{
    if (m_rows.size() < end) {
        try {
            m_rows +=
                DeveloperSaleStore(m_database).developerSaleRows(m_shownSearch, end - m_rows.size(), m_rows.size());
        } catch (const std::exception &error) {
            ScreenFailure::show(this, QStringLiteral("Could not load sales: "), error);
            // No value marks a failed read, as distinct from a short count. The rows already held
            // are unchanged, so a later call asks for the same stretch again.
            return std::nullopt;
        }
    }
    return static_cast<int>(std::min<qsizetype>(m_rows.size(), end));
}

QWidget *DeveloperSalesHistoryPanel::buildCard(const QVariantMap &sale, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("dev-sale-card"));
    auto *row = new QHBoxLayout(card);
    row->addWidget(MaterialIcons::label(QStringLiteral("code"), ThemePalette::color(ThemeColor::Primary), 24,
                                        QStringLiteral("</>"), card));
    // Keeps the part before the "T": "2024-05-01T10:20:00" becomes "2024-05-01". A date without a
    // "T" is shown whole.
    const QString date = RowValue::text(sale, QStringLiteral("sale_date")).section(QLatin1Char('T'), 0, 0);
    auto *text = new QLabel(title(sale) + QLatin1Char('\n') + RowValue::text(sale, QStringLiteral("customer_name")) +
                                QStringLiteral(" • ") + RowValue::text(sale, QStringLiteral("customer_mobile")) +
                                QLatin1Char('\n') + date + QStringLiteral(" • ") +
                                RowValue::text(sale, QStringLiteral("payment_status")),
                            card);
    text->setObjectName(QStringLiteral("dev-sale-text"));
    row->addWidget(text, 1);
    // A change made through the menu lists again once the menu's action has returned.
    auto *actions = new InternalBillActions(
        m_session, m_database, sale, true, [this] { QTimer::singleShot(0, this, &DeveloperSalesHistoryPanel::load); },
        card);
    actions->setObjectName(QStringLiteral("dev-sale-actions"));
    // The card takes the pointers the panel holds while building it, so a dialog set later reaches
    // newly built cards but not this one.
    actions->setPrintDialog(m_printDialog);
    actions->setFileDialogs(m_fileDialogs);
    row->addWidget(actions);
    auto *money = new QVBoxLayout;
    auto *amount = new QLabel(MoneyText::screen(RowValue::real(sale, QStringLiteral("amount"))), card);
    amount->setObjectName(QStringLiteral("dev-sale-amount-text"));
    ThemePalette::applyFont(amount, ThemeFont::CardHeading, true);
    // Shows the stored balance; it is not worked out here from the amount.
    auto *due = new QLabel(
        QStringLiteral("Due ") + MoneyText::screen(RowValue::real(sale, QStringLiteral("balance_amount"))), card);
    due->setObjectName(QStringLiteral("dev-sale-due-text"));
    ThemePalette::applyFont(due, ThemeFont::Fine, false);
    money->addWidget(amount, 0, Qt::AlignRight);
    money->addWidget(due, 0, Qt::AlignRight);
    row->addLayout(money);
    return card;
}

} // namespace erp

#include "moc_developer_sales_history_panel.cpp"
