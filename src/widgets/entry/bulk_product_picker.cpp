/*
 * Runs a modal dialog where a click in the left list picks or unpicks a product and the right pane
 * changes the quantities. The picks live in m_picks, keyed by look-up position, while m_keyOfId
 * maps a product id to that key, so the two must be changed together. Edits end in
 * refreshSelection, which rebuilds the right pane from m_picks. The left list reads m_keyOfId when
 * it draws a row, so it also needs a dataChanged signal when a product enters or leaves the
 * selection. The add button copies the picks to m_result before it accepts, and
 * showBulkProductPicker returns that copy.
 */
#include "widgets/entry/bulk_product_picker.h"

#include "models/products/product_lookup.h"
#include "utils/money_text.h"
#include "widgets/button_roles.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/quantity_editor_delegate.h"
#include "widgets/entry/row_actions_delegate.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kPageSize = 100;
// Widths in the column order of m_selectedModel: item, minus, quantity, plus. The three indexes
// below follow the same order, so a column that moves must move in all of these places.
const QList<int> kSelectedWidths{300, 40, 70, 40};
constexpr int kMinusColumn = 1;
constexpr int kQuantityColumn = 2;
constexpr int kPlusColumn = 3;

// The HSN code is filled in last and the name is joined outside the arg() chain, so a "%1" inside
// either one is not taken for a place marker. The GST rate is shown without decimals: 18.0 gives
// "18%".
QString productLine(const Product &product)
{
    return product.name + QLatin1Char('\n') +
           QStringLiteral("Stock %1  •  %2  •  GST %3%  •  HSN %4")
               .arg(product.stock)
               .arg(MoneyText::screen(product.salePrice))
               .arg(product.gstPercentage, 0, 'f', 0)
               .arg(product.hsnCode);
}

} // namespace

BulkProductPicker::BulkProductPicker(ProductLookup *lookup, const QString &title, QWidget *parent)
    : QDialog(parent), m_lookup(lookup)
{
    setModal(true);
    setWindowTitle(title);
    setFixedSize(1050, 650);

    QHBoxLayout *top = buildTitleRow(title);
    QVBoxLayout *leftLayout = buildProductPane();
    QVBoxLayout *rightLayout = buildSelectionPane();
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    auto *panes = new QHBoxLayout;
    panes->addLayout(leftLayout, 1);
    panes->addWidget(divider);
    panes->addLayout(rightLayout, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(panes, 1);

    m_productModel->restart();
    // Must come after buildSelectionPane, which creates the labels, table and button this call
    // writes to; they are null before it.
    refreshSelection();
    m_search->setFocus();
}

// The title with the close button at its right.
QHBoxLayout *BulkProductPicker::buildTitleRow(const QString &title)
{
    auto *titleLabel = new QLabel(title, this);
    ThemePalette::applyFont(titleLabel, ThemeFont::DialogTitle, true);
    auto *close = new QToolButton(this);
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    MaterialIcons::setButtonIcon(close, QStringLiteral("close"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("×"));
    auto *top = new QHBoxLayout;
    top->addWidget(titleLabel, 1);
    top->addWidget(close);

    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    return top;
}

// Left: the search over the products, each marked once picked.
QVBoxLayout *BulkProductPicker::buildProductPane()
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("bulk-search"));
    m_search->setPlaceholderText(QStringLiteral("Type to search product / SKU / HSN"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextSecondary)),
                        QLineEdit::LeadingPosition);
    // The first callback supplies a slice of the matches as maps, the second the value of one row
    // for one role. Both read members when they are called, so a new query or pick is seen without
    // building the model again.
    m_productModel = new LookupListModel(
        [this](int offset, int limit) {
            QList<QVariantMap> rows;
            for (const Product &product : m_lookup->pickerMatches(m_query, offset, limit))
                rows.append(product.toMap());
            return rows;
        },
        [this](const QVariantMap &row, int role) -> QVariant {
            // A null id would turn into 0 in toLongLong, so the null check keeps a product without
            // an id from ever showing as picked.
            const bool picked = m_keyOfId.contains(row.value(QStringLiteral("id")).toLongLong()) &&
                                !row.value(QStringLiteral("id")).isNull();
            switch (role) {
            case Qt::DisplayRole:
                return productLine(Product::fromMap(row));
            case Qt::DecorationRole:
                return picked ? MaterialIcons::icon(QStringLiteral("check_circle"),
                                                    ThemePalette::color(ThemeColor::Success))
                              : MaterialIcons::icon(QStringLiteral("inventory_2"),
                                                    ThemePalette::color(ThemeColor::TextSecondary));
            case Qt::BackgroundRole:
                return picked ? QVariant(ThemePalette::color(ThemeColor::SuccessTint)) : QVariant();
            default:
                return {};
            }
        },
        kPageSize, this);
    m_products = new QListView(this);
    m_products->setObjectName(QStringLiteral("bulk-products"));
    m_products->setModel(m_productModel);
    m_products->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view's own selection is off because the picked state is shown by the icon and background
    // that the model returns.
    m_products->setSelectionMode(QAbstractItemView::NoSelection);
    m_products->setUniformItemSizes(true);
    auto *leftLayout = new QVBoxLayout;
    leftLayout->addWidget(m_search);
    leftLayout->addWidget(m_products, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The query is stored before the restart because the model's page callback reads m_query,
        // not the text of the field.
        m_query = text;
        m_productModel->restart();
    });
    connect(m_products, &QListView::clicked, this, [this](const QModelIndex &index) { toggle(index.row()); });
    return leftLayout;
}

// Right: the picks with their quantities, CANCEL and ADD ITEMS.
QVBoxLayout *BulkProductPicker::buildSelectionPane()
{
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("bulk-heading"));
    ThemePalette::applyFont(m_heading, ThemeFont::CardHeading, true);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("bulk-total"));
    m_empty = new QLabel(kNothingSelected, this);
    m_empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    m_selectedModel = new EntryLinesModel({{QStringLiteral("item"), QStringLiteral("Item")},
                                           {QStringLiteral("minus"), QString(), Qt::AlignCenter},
                                           {QStringLiteral("quantity"), QStringLiteral("Qty"), Qt::AlignCenter},
                                           {QStringLiteral("plus"), QString(), Qt::AlignCenter}},
                                          this);
    m_selectedModel->setBoldKey(QStringLiteral("item"));
    m_selectedModel->setEditable({QStringLiteral("quantity")},
                                 [this](int row, const QString &, const QString &text) { typeQuantity(row, text); });
    // The table serves the minus column itself; the plus column gets its own delegate below. Each
    // action captures the row number, which is the position of the pick in m_picks.
    m_selectedTable = new EntryLinesTable(m_selectedModel, kSelectedWidths, kMinusColumn, [this](int row) {
        return QList<EntryRowAction>{
            {QStringLiteral("remove"), QStringLiteral("Less"), [this, row] { decrease(row); }}};
    });
    m_selectedTable->setItemDelegateForColumn(
        kPlusColumn, new RowActionsDelegate(
                         [this](int row) {
                             return QList<EntryRowAction>{
                                 {QStringLiteral("add"), QStringLiteral("More"), [this, row] { increase(row); }}};
                         },
                         m_selectedTable));
    // The first callback tells whether a pick's quantity field has already had its first-focus
    // selection, the second records it. The mark is kept by key, not by row, as rows shift: with
    // picks at keys 4 and 9, removing 4 makes 9 row 0, and it still keeps its mark.
    m_selectedTable->setItemDelegateForColumn(
        kQuantityColumn,
        new QuantityEditorDelegate([this](int row) { return m_focusSpent.contains(keyAt(row)); },
                                   [this](int row) { m_focusSpent.insert(keyAt(row)); }, m_selectedTable));
    auto *selectedScroll = new QScrollArea(this);
    selectedScroll->setWidget(m_selectedTable);
    selectedScroll->setFrameShape(QFrame::NoFrame);
    selectedScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_add = new QPushButton(QStringLiteral("ADD ITEMS"), this);
    m_add->setObjectName(QStringLiteral("bulk-add"));
    ButtonRoles::set(m_add, ButtonRole::Primary);
    FilledButton::setIcon(m_add, QStringLiteral("playlist_add"));
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_add);

    auto *rightLayout = new QVBoxLayout;
    rightLayout->addWidget(m_heading);
    rightLayout->addWidget(m_total);
    rightLayout->addWidget(m_empty);
    rightLayout->addWidget(selectedScroll, 1);
    rightLayout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_picks.isEmpty())
            return;
        // Stored before accept so that picks() is filled by the time exec returns; a cancelled
        // dialog leaves m_result empty.
        m_result = selections();
        accept();
    });
    return rightLayout;
}

// QMap iterates in ascending key order, so products clicked at positions 7 and then 2 come out as
// 2, 7. Only the numeric quantity is handed on, not the text shown in the field.
QList<BulkProductSelection> BulkProductPicker::selections() const
{
    QList<BulkProductSelection> picks;
    for (const Pick &pick : m_picks)
        picks.append({pick.product, pick.quantity});
    return picks;
}

void BulkProductPicker::toggle(int row)
{
    if (row < 0 || row >= m_productModel->rowCount())
        return;
    const Product product = Product::fromMap(m_productModel->rowAt(row));
    // Without an id the pick could not be entered in m_keyOfId, and decrease reads the id
    // unchecked, so such a product is not picked.
    if (!product.id)
        return;
    if (const auto known = m_keyOfId.constFind(*product.id); known != m_keyOfId.constEnd()) {
        // `known` supplies the key for both removals, so its own entry is erased last. Dropping
        // the focus mark lets the product start afresh if it is picked again.
        m_picks.remove(*known);
        m_focusSpent.remove(*known);
        m_keyOfId.erase(known);
    } else {
        // The key comes from the look-up and not from `row`, which depends on the current search,
        // so picks made under different searches share one order. Inserting under an existing key
        // replaces that pick, so positions must differ between products.
        const qint64 key = m_lookup->position(product);
        m_picks.insert(key, {product, 1, QStringLiteral("1")});
        m_keyOfId.insert(*product.id, key);
    }
    const QModelIndex changed = m_productModel->index(row, 0);
    // The model does not watch m_keyOfId, so the row is announced as changed once the maps are up
    // to date.
    Q_EMIT m_productModel->dataChanged(changed, changed);
    refreshSelection();
}

void BulkProductPicker::increase(int selectedRow)
{
    auto pick = m_picks.find(keyAt(selectedRow));
    if (pick == m_picks.end())
        return;
    ++pick->quantity;
    // Overwrites whatever was typed: a field showing "abc" over a quantity of 3 becomes 4 and
    // shows "4".
    pick->shown = QString::number(pick->quantity);
    refreshSelection();
}

// Steps the quantity down, and at 1 removes the pick instead: 2 becomes 1, and the next call takes
// the product out of the selection.
void BulkProductPicker::decrease(int selectedRow)
{
    const qint64 key = keyAt(selectedRow);
    auto pick = m_picks.find(key);
    if (pick == m_picks.end())
        return;
    if (pick->quantity > 1) {
        --pick->quantity;
        pick->shown = QString::number(pick->quantity);
    } else {
        // The id is read through `pick`, so the erase has to come after this line.
        m_keyOfId.remove(*pick->product.id);
        m_focusSpent.remove(key);
        m_picks.erase(pick);
        // A selected row says nothing about where the product stands in the left list, or whether
        // the search shows it, so all the loaded rows are announced as changed.
        Q_EMIT m_productModel->dataChanged(m_productModel->index(0, 0),
                                           m_productModel->index(std::max(0, m_productModel->rowCount() - 1), 0));
    }
    refreshSelection();
}

void BulkProductPicker::typeQuantity(int selectedRow, const QString &text)
{
    auto pick = m_picks.find(keyAt(selectedRow));
    if (pick == m_picks.end())
        return;
    // Only a whole number above 0 changes the quantity; the field shows what
    // was typed either way.
    bool ok = false;
    // " 12 " gives 12, while "", "0", "2.5" or a number too large for 64 bits leaves the earlier
    // quantity in place. That earlier quantity still counts in the total and is what gets added.
    const qint64 quantity = text.trimmed().toLongLong(&ok);
    if (ok && quantity > 0)
        pick->quantity = quantity;
    pick->shown = text;
    refreshSelection();
}

// Writes one table line per pick in key order, so table row n is the n-th entry of m_picks; keyAt
// depends on this. The total sums the quantities, not the shown texts.
void BulkProductPicker::refreshSelection()
{
    qint64 total = 0;
    QList<QVariantMap> lines;
    for (const Pick &pick : m_picks) {
        total += pick.quantity;
        lines.append({{QStringLiteral("item"),
                       pick.product.name + QStringLiteral("\nAvailable stock: ") + QString::number(pick.product.stock)},
                      {QStringLiteral("minus"), QString()},
                      {QStringLiteral("quantity"), pick.shown},
                      {QStringLiteral("plus"), QString()}});
    }
    m_selectedModel->setLines(lines);
    m_heading->setText(QStringLiteral("Selected Items  ") + QString::number(m_picks.size()));
    m_total->setText(QStringLiteral("Total Quantity: ") + QString::number(total));
    m_empty->setVisible(m_picks.isEmpty());
    m_selectedTable->setVisible(!m_picks.isEmpty());
    m_add->setEnabled(!m_picks.isEmpty());
}

// Translates a table row to its key: with keys 3, 8 and 20, row 1 gives 8 and row 3 gives -1.
// Callers look the result up in m_picks and stop when nothing is found, so -1 must not be a real
// look-up position.
qint64 BulkProductPicker::keyAt(int selectedRow) const
{
    if (selectedRow < 0 || selectedRow >= m_picks.size())
        return -1;
    return std::next(m_picks.constBegin(), selectedRow).key();
}

std::optional<QList<BulkProductSelection>> showBulkProductPicker(QWidget *context, ProductLookup *lookup,
                                                                 const QString &title)
{
    BulkProductPicker picker(lookup, title, context);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    // The list is copied into the result before the local picker is destroyed. It holds at least
    // one pick, as the add button's handler does not accept an empty selection.
    return picker.picks();
}

} // namespace erp

#include "moc_bulk_product_picker.cpp"
