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

namespace erp {

namespace {

QString title(const QVariantMap &sale)
{
    return RowValue::text(sale, QStringLiteral("sale_number")) + QStringLiteral(" • ") +
           RowValue::text(sale, QStringLiteral("product_name"));
}

} // namespace

DeveloperSalesHistoryPanel::DeveloperSalesHistoryPanel(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("developerSalesHistoryPanel"));
    auto *layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("devSaleSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search Developer Sales"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextSecondary)),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &DeveloperSalesHistoryPanel::showCards);
    layout->addWidget(m_search);
    m_cards = new DeveloperCardList(QStringLiteral("devSales"), QStringLiteral("No Developer sales found."), this);
    layout->addWidget(m_cards, 1);
}

Rows DeveloperSalesHistoryPanel::matching(const Rows &sales, const QString &search)
{
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return sales;
    static const QStringList keys{QStringLiteral("sale_number"), QStringLiteral("customer_name"),
                                  QStringLiteral("customer_mobile"), QStringLiteral("product_name")};
    Rows shown;
    for (const Row &sale : sales) {
        for (const QString &key : keys) {
            if (RowValue::isPresent(sale, key) && RowValue::text(sale, key).toLower().contains(needle)) {
                shown.append(sale);
                break;
            }
        }
    }
    return shown;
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
    try {
        m_rows = DeveloperSaleStore(m_database).developerSales();
    } catch (const std::exception &error) {
        // The previous sales stay listed.
        ScreenFailure::show(this, QStringLiteral("Could not load sales: "), error);
    }
    showCards();
}

void DeveloperSalesHistoryPanel::showCards()
{
    const Rows shown = matching(m_rows, m_search->text());
    m_cards->setCards(
        static_cast<int>(shown.size()),
        [this, shown](int index, QWidget *parent) { return buildCard(shown.at(index), parent); },
        [shown](int index) { return title(shown.at(index)); });
}

QWidget *DeveloperSalesHistoryPanel::buildCard(const QVariantMap &sale, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("devSaleCard"));
    auto *row = new QHBoxLayout(card);
    row->addWidget(MaterialIcons::label(QStringLiteral("code"), ThemePalette::color(ThemeColor::Primary), 24,
                                        QStringLiteral("</>"), card));
    const QString date = RowValue::text(sale, QStringLiteral("sale_date")).section(QLatin1Char('T'), 0, 0);
    auto *text = new QLabel(title(sale) + QLatin1Char('\n') + RowValue::text(sale, QStringLiteral("customer_name")) +
                                QStringLiteral(" • ") + RowValue::text(sale, QStringLiteral("customer_mobile")) +
                                QLatin1Char('\n') + date + QStringLiteral(" • ") +
                                RowValue::text(sale, QStringLiteral("payment_status")),
                            card);
    text->setObjectName(QStringLiteral("devSaleText"));
    row->addWidget(text, 1);
    // A change made through the menu lists again once the menu's action has returned.
    auto *actions = new InternalBillActions(
        m_session, m_database, sale, true, [this] { QTimer::singleShot(0, this, &DeveloperSalesHistoryPanel::load); },
        card);
    actions->setObjectName(QStringLiteral("devSaleActions"));
    actions->setPrintDialog(m_printDialog);
    actions->setFileDialogs(m_fileDialogs);
    row->addWidget(actions);
    auto *money = new QVBoxLayout;
    auto *amount =
        new QLabel(QStringLiteral("₹") + MoneyText::fixed2(RowValue::real(sale, QStringLiteral("amount"))), card);
    amount->setObjectName(QStringLiteral("devSaleAmountText"));
    ThemePalette::applyFont(amount, ThemeFont::CardHeading, true);
    auto *due = new QLabel(
        QStringLiteral("Due ₹") + MoneyText::fixed2(RowValue::real(sale, QStringLiteral("balance_amount"))), card);
    due->setObjectName(QStringLiteral("devSaleDueText"));
    ThemePalette::applyFont(due, ThemeFont::Fine, false);
    money->addWidget(amount, 0, Qt::AlignRight);
    money->addWidget(due, 0, Qt::AlignRight);
    row->addLayout(money);
    return card;
}

} // namespace erp
