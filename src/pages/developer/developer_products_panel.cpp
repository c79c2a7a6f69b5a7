/*
 * Lists the developer products as cards and opens the product dialog to add or edit one. The rows
 * come from the product store into m_rows, and the card list asks back for a card or a title by
 * index. Adding and editing share one path through edit(), which ends in a fresh load, so the
 * cards follow what was stored.
 */
#include "pages/developer/developer_products_panel.h"

#include "database/developer/developer_product_store.h"
#include "pages/developer/developer_card_list.h"
#include "pages/developer/developer_product_dialog.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

DeveloperProductsPanel::DeveloperProductsPanel(Database &database, QWidget *parent)
    : QWidget(parent), m_database(database)
{
    setObjectName(QStringLiteral("developer-products-panel"));
    auto *layout = new QVBoxLayout(this);
    auto *add = new QPushButton(QStringLiteral("ADD DEVELOPER PRODUCT"), this);
    add->setObjectName(QStringLiteral("dev-add-product"));
    FilledButton::apply(add, ThemeColor::Primary, QStringLiteral("add"));
    // The lambda drops the checked flag that clicked carries, so edit() runs with its default of
    // no product, which means a new one.
    connect(add, &QPushButton::clicked, this, [this] { edit(); });
    layout->addWidget(add, 0, Qt::AlignLeft);
    m_cards = new DeveloperCardList(QStringLiteral("dev-products"), QStringLiteral("No developer products."), this);
    layout->addWidget(m_cards, 1);
    // Comes last because load() fills m_cards, which must exist by then.
    load();
}

QStringList DeveloperProductsPanel::shownTitles() const
{
    return m_cards->shownTitles();
}

QString DeveloperProductsPanel::emptyText() const
{
    return m_cards->emptyText();
}

// A failed read doesn't end the method: m_rows is assigned only when the store returns, so the
// cards are set again from the rows held before. If the very first read fails, those rows are
// empty.
void DeveloperProductsPanel::load()
{
    try {
        m_rows = DeveloperProductStore(m_database).developerProducts();
    } catch (const std::exception &error) {
        // The previous products stay listed.
        ScreenFailure::show(this, QStringLiteral("Could not load products: "), error);
    }
    // Both callbacks hold this copy instead of reading m_rows, so their indexes keep matching the
    // count given to setCards even after m_rows changes.
    const Rows shown = m_rows;
    m_cards->setCards(
        static_cast<int>(shown.size()),
        [this, shown](int index, QWidget *parent) { return buildCard(shown.at(index), parent); },
        [shown](int index) { return RowValue::text(shown.at(index), QStringLiteral("product_name")); });
}

// The dialog blocks until it is closed and doesn't tell whether anything was saved, so the
// products are read again even after a cancel.
void DeveloperProductsPanel::edit(const std::optional<QVariantMap> &existing)
{
    DeveloperProductDialog::showProductDialog(this, m_database, existing);
    load();
}

QWidget *DeveloperProductsPanel::buildCard(const QVariantMap &product, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("dev-product-card"));
    auto *row = new QHBoxLayout(card);
    // The value 1 alone counts as active; it decides the icon, its colour and its object name
    // together.
    const bool active = RowValue::integer(product, QStringLiteral("active")) == 1;
    auto *icon = MaterialIcons::label(active ? QStringLiteral("check_circle") : QStringLiteral("block"),
                                      ThemePalette::color(active ? ThemeColor::Success : ThemeColor::TextMuted), 24,
                                      active ? QStringLiteral("✓") : QStringLiteral("✕"), card);
    icon->setObjectName(active ? QStringLiteral("dev-product-active-icon")
                               : QStringLiteral("dev-product-inactive-icon"));
    row->addWidget(icon);
    // Two lines: a product "Shop" in category "Software" gives "Shop", then "Software • Default "
    // followed by its price.
    auto *text = new QLabel(RowValue::text(product, QStringLiteral("product_name")) + QLatin1Char('\n') +
                                RowValue::text(product, QStringLiteral("category")) + QStringLiteral(" • Default ") +
                                MoneyText::screen(RowValue::real(product, QStringLiteral("default_price"))),
                            card);
    text->setObjectName(QStringLiteral("dev-product-text"));
    row->addWidget(text, 1);
    auto *editButton = new QToolButton(card);
    editButton->setObjectName(QStringLiteral("dev-product-edit"));
    MaterialIcons::setButtonIcon(editButton, QStringLiteral("edit"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("✎"));
    // The lambda keeps its own copy of the row, because the reference passed to buildCard need not
    // outlive the call. The dialog therefore opens with the values this card shows.
    connect(editButton, &QToolButton::clicked, this, [this, product] { edit(product); });
    row->addWidget(editButton);
    return card;
}

} // namespace erp

#include "moc_developer_products_panel.cpp"
