/*
 * Lets the user pick the product that a duplicate should be merged into; it only answers with the
 * choice and merges nothing itself. Typing runs search(), which fills m_choices and m_list in
 * step, so a list row is also an index into m_choices. Selecting a row copies that product to
 * m_chosen and enables m_continue. After an accepted dialog the caller reads chosen().
 */
#include "pages/inventory/product_merge_dialog.h"

#include "database/products/product_list_store.h"
#include "database/sqlite/database.h"
#include "pages/inventory/inventory_dialog_parts.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

// The database is kept by reference and must outlive the dialog; the duplicate is the dialog's own
// copy.
ProductMergeDialog::ProductMergeDialog(Database &database, Product duplicate, QWidget *parent)
    : QDialog(parent), m_database(database), m_duplicate(std::move(duplicate))
{
    setObjectName(QStringLiteral("product-merge-dialog"));
    setWindowTitle(QStringLiteral("Merge Duplicate Product"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Merge Duplicate Product"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    auto *duplicateLine =
        new QLabel(QStringLiteral("Duplicate: %1 (stock %2)").arg(m_duplicate.name).arg(m_duplicate.stock), this);
    duplicateLine->setWordWrap(true);
    layout->addWidget(duplicateLine);
    layout->addWidget(new QLabel(QStringLiteral("Product to keep"), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("merge-search"));
    m_search->setPlaceholderText(QStringLiteral("Type to find the product to keep"));
    layout->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("merge-choices"));
    m_list->setMinimumHeight(180);
    layout->addWidget(m_list);
    auto *note = new QLabel(QStringLiteral("Confirm only if both records represent the same product. Stock is never "
                                           "added automatically. Products with stock, serials or server links are "
                                           "saved for merge review; old bills remain unchanged."),
                            this);
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(note);

    const InventoryDialogParts::Actions actions = InventoryDialogParts::addActions(
        this, layout, QStringLiteral("Cancel"), "merge-cancel", QStringLiteral("Continue"), "merge-continue");
    m_continue = actions.save;
    m_continue->setEnabled(false);
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (m_chosen)
            accept();
    });
    // textEdited fires for the user's typing but not for setText(). That matters because choosing
    // a row writes the product's name into this field: with textChanged, that would start a new
    // search and drop the choice just made.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        // An exception must not escape from a slot into Qt's event loop, so a failed search is
        // reported here.
        try {
            search(text);
        } catch (const std::exception &error) {
            ScreenFailure::show(this, QStringLiteral("Could not load products: "), error);
        }
    });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item.
        if (row >= 0 && row < m_choices.size()) {
            m_chosen = m_choices.at(row);
            m_search->setText(m_chosen->name);
        }
        m_continue->setEnabled(m_chosen.has_value());
    });
    setMinimumWidth(480);
}

void ProductMergeDialog::search(const QString &text)
{
    ProductListQuery query;
    query.search = text;
    // One more than shown: the duplicate itself may be among them.
    const Rows rows = ProductListStore(m_database).getProductPage(query, std::nullopt, kShownChoices + 1);
    m_choices.clear();
    for (const Row &row : rows) {
        Product product = Product::fromMap(row);
        // Of 51 rows, removing the duplicate leaves 50; if the duplicate is not among them, the
        // size check drops the last one.
        if (product.id != m_duplicate.id && m_choices.size() < kShownChoices)
            m_choices.append(std::move(product));
    }
    // Clearing the list changes its current row. Unblocked, the row handler would run halfway
    // through the rebuild, when m_choices is already new but m_chosen is still the old product.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const Product &product : m_choices)
        m_list->addItem(QStringLiteral("%1 • stock %2").arg(product.name).arg(product.stock));
    // A new search drops the earlier choice.
    m_chosen.reset();
    // Done by hand, since the handler that normally updates the button was blocked.
    m_continue->setEnabled(false);
}

} // namespace erp

#include "moc_product_merge_dialog.cpp"
