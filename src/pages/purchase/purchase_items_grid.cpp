/*
 * Lets the user enter the product lines of a purchase in a table of editable rows. The values live
 * in m_lines and the widgets in m_cells; both lists share one index, so adding or removing a row
 * must change both. Most edits go into the PurchaseLine first, then refreshRow copies the line,
 * with its derived figures, back to the fields, and linesChanged tells listeners. Handlers find
 * their row through its container widget, because indexes shift when a row is removed. Naming the
 * last row adds a blank one below it.
 */
#include "pages/purchase/purchase_items_grid.h"

#include "database/products/product_search_store.h"
#include "models/purchases/purchase_serial_tracking.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/product_unit_field.h"
#include "widgets/entry/suggestion_popup.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Column widths of the grid, in the order of the header.
constexpr int kPositionWidth = 52;
constexpr int kProductWidth = 230;
constexpr int kHsnWidth = 105;
constexpr int kSerialWidth = 150;
constexpr int kQuantityWidth = 70;
constexpr int kRateWidth = 125;
constexpr int kGstWidth = 80;
constexpr int kSaleWidth = 120;
constexpr int kMarkupWidth = 130;
constexpr int kTotalWidth = 110;
constexpr int kRemoveWidth = 48;
// Applied on all four sides of a cell, so a fixed-width child must be 8 pixels narrower than its
// column.
constexpr int kCellPadding = 4;
// Upper limits for the suggestion list, which may be wider than the 230 pixel product column it
// belongs to.
constexpr int kSuggestionWidth = 300;
constexpr int kSuggestionHeight = 230;

const QString kEmptyHint =
    QStringLiteral("Click Purchase Product, then type a product name. Existing products appear after 2 letters; a new "
                   "full name is added to Product / Item Master when the bill is saved.");

// A fixed-width cell: the child left-aligned and vertically centred.
QWidget *cell(int width, QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedWidth(width);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(kCellPadding, kCellPadding, kCellPadding, kCellPadding);
    layout->addWidget(child, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The box owns the child, so deleting a row's container frees everything in the row.
    child->setParent(box);
    return box;
}

// Makes a field that fits its column inside the padding: a 70 pixel column gives a field of 62. It
// has no parent yet, so the caller must place it in a cell or another widget.
QLineEdit *compactField(const QString &name, const QString &text, int width, const QString &hint = {})
{
    auto *field = new QLineEdit(text);
    field->setObjectName(name);
    field->setFixedWidth(width - 2 * kCellPadding);
    if (!hint.isEmpty())
        field->setPlaceholderText(hint);
    return field;
}

// Gives two lines, for example "Cement" above "Stock: 12 | GST: 18%".
QString suggestionText(const Product &product)
{
    return product.name + QStringLiteral("\nStock: ") + QString::number(product.stock) + QStringLiteral(" | GST: ") +
           QString::number(product.gstPercentage, 'f', 0) + QStringLiteral("%");
}

} // namespace

// The widgets of one row. These are plain pointers: Qt owns the widgets through the container, so
// dropping a Cells frees none of them and the container must be deleted separately. Handlers keep
// the address of this struct, which is why m_cells stores it behind a unique_ptr: the address
// holds when the vector grows or shifts.
struct PurchaseItemsGrid::Cells {
    QWidget *container = nullptr;
    QLabel *position = nullptr;
    QLineEdit *name = nullptr;
    ProductUnitField *unit = nullptr;
    QLineEdit *hsn = nullptr;
    QToolButton *serial = nullptr;
    QLineEdit *quantity = nullptr;
    QLineEdit *rate = nullptr;
    QLineEdit *gst = nullptr;
    QLineEdit *sale = nullptr;
    QLineEdit *markup = nullptr;
    QLabel *total = nullptr;
    LookupListModel *suggestions = nullptr;
    SuggestionPopup *popup = nullptr;
    // The text the suggestion model searches for, read each time the model fetches a page.
    QString query;
};

// Builds the heading, the add button, the hint and an empty table. Rows come only from setLines()
// or addRow(). In order mode the serial button stays visible, but clicking it requests nothing.
PurchaseItemsGrid::PurchaseItemsGrid(ProductSearchStore &products, bool orderMode, QWidget *parent)
    : QWidget(parent), m_products(products), m_orderMode(orderMode)
{
    setObjectName(QStringLiteral("purchase-items"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    auto *heading = new QLabel(QStringLiteral("Purchase Items"), this);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    layout->addWidget(heading);
    auto *add = new QPushButton(QStringLiteral("Purchase Product"), this);
    add->setObjectName(QStringLiteral("add-purchase-row"));
    MaterialIcons::setButtonIcon(add, QStringLiteral("add_shopping_cart"), ThemePalette::color(ThemeColor::Primary),
                                 {});
    // Keeps Enter, which confirms a product name, from also pressing this button when the grid
    // sits in a dialog.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &PurchaseItemsGrid::addRow);
    layout->addWidget(add, 0, Qt::AlignLeft);

    m_hint = new QLabel(kEmptyHint, this);
    m_hint->setObjectName(QStringLiteral("purchase-items-hint"));
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    layout->addWidget(m_hint);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("purchase-items-scroll"));
    // No vertical bar is needed, because updateHint() makes the area as high as its content.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_table = new QFrame(scroll);
    m_table->setObjectName(QStringLiteral("purchase-items-table"));
    // The selector names this one frame. A bare QFrame rule would also put a border on the divider
    // and on each QLabel, which is a QFrame too.
    m_table->setStyleSheet(QStringLiteral("QFrame#purchase-items-table { border: 1px solid %1; border-radius: 8px; }")
                               .arg(ThemePalette::css(ThemeColor::Border)));
    auto *tableLayout = new QVBoxLayout(m_table);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    // Holds the table at no less than the width its cells need, so a narrow window scrolls
    // sideways instead of squeezing the columns.
    tableLayout->setSizeConstraint(QLayout::SetMinimumSize);
    auto *header = new QWidget(m_table);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    // Titles and widths must stay in the order in which buildRowCells() lays out its cells, or
    // headings and fields drift apart. The widths add up to 1220 pixels. The last column has no
    // title and stands over the remove button.
    const std::pair<const char *, int> columns[] = {{"S.No", kPositionWidth},
                                                    {"Product", kProductWidth},
                                                    {"HSN Code", kHsnWidth},
                                                    {"Serial / Barcode", kSerialWidth},
                                                    {"Qty", kQuantityWidth},
                                                    {"Purchase Price", kRateWidth},
                                                    {"GST % (optional)", kGstWidth},
                                                    {"Sale Price", kSaleWidth},
                                                    {"Sale Markup %", kMarkupWidth},
                                                    {"Total", kTotalWidth},
                                                    {"", kRemoveWidth}};
    for (const auto &[title, width] : columns) {
        auto *label = new QLabel(QString::fromUtf8(title));
        label->setWordWrap(true);
        ThemePalette::applyFont(label, ThemeFont::Fine, true);
        headerLayout->addWidget(cell(width, label, header));
    }
    // Spare width goes to the right of the last column, here and in each row, so both stay aligned
    // from the left.
    headerLayout->addStretch(1);
    tableLayout->addWidget(header);
    auto *divider = new QFrame(m_table);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));
    tableLayout->addWidget(divider);
    auto *rows = new QWidget(m_table);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    tableLayout->addWidget(rows);
    scroll->setWidget(m_table);
    layout->addWidget(scroll);
    // updateHint() casts this pointer back to QScrollArea without a check, so nothing else may be
    // stored in it.
    m_scroll = scroll;
    // Has to come last: it uses the hint, the table and the scroll area set up above.
    updateHint();
}

// Defined here because destroying a unique_ptr to Cells needs the complete struct, which only this
// file has.
PurchaseItemsGrid::~PurchaseItemsGrid() = default;

// Fonts and styles can settle as late as the first show, so the table's height is measured again
// then.
void PurchaseItemsGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateHint();
}

// Replaces all rows and makes sure there is one to type in: an empty list gives one blank row,
// three named lines give four rows, and a list already ending in an unnamed line gets no extra
// one. linesChanged is sent once, after the last row.
void PurchaseItemsGrid::setLines(QList<PurchaseLine> lines)
{
    // The old rows are deleted at once, so this must not be called from a signal of a widget
    // inside one of them. removeRow() defers the deletion for that case.
    for (const std::unique_ptr<Cells> &cells : m_cells)
        delete cells->container;
    m_cells.clear();
    m_lines.clear();
    if (lines.isEmpty() || lines.last().isNamed())
        lines.append(PurchaseLine());
    for (const PurchaseLine &line : lines) {
        // The line goes in before its widgets, because appendRowWidgets() ends by reading it back
        // from m_lines.
        m_lines.append(line);
        appendRowWidgets(line);
    }
    renumber();
    updateHint();
    Q_EMIT linesChanged();
}

// Adds a blank line at the end. It sends linesChanged itself, so an edit that also opens a new row
// sends the signal twice, and listeners must cope with that.
void PurchaseItemsGrid::addRow()
{
    m_lines.append(PurchaseLine());
    appendRowWidgets(m_lines.last());
    renumber();
    updateHint();
    Q_EMIT linesChanged();
}

// Ignores an index out of range, including the -1 that rowOf() returns for an unknown container.
// Removing the only row leaves the grid empty and brings the hint back.
void PurchaseItemsGrid::removeRow(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines.removeAt(row);
    // Moved out first, so the container can still be reached after the entry has left the vector.
    std::unique_ptr<Cells> cells = std::move(m_cells.at(static_cast<size_t>(row)));
    m_cells.erase(m_cells.begin() + row);
    // Hidden now, so the height measured in updateHint() no longer counts it. The deletion waits
    // for the event loop because this call usually comes from a click on a button inside the
    // container.
    cells->container->hide();
    cells->container->deleteLater();
    renumber();
    updateHint();
    Q_EMIT linesChanged();
}

// Adds a row only when the given one is the last and has a name. With three rows, naming row 2
// opens a fourth, while naming row 0 does nothing. An index of -1 never matches.
void PurchaseItemsGrid::ensureNextRow(int row)
{
    if (!m_lines.isEmpty() && row == m_lines.size() - 1 && m_lines.at(row).isNamed())
        addRow();
}

// Fills the row from a known product. The fields are refreshed from the line afterwards, so
// whatever the line took from the product shows at once.
void PurchaseItemsGrid::selectProduct(int row, const Product &product)
{
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines[row].selectProduct(product);
    refreshRow(row);
    ensureNextRow(row);
    Q_EMIT linesChanged();
}

// Counts a repeated scan instead of listing the product twice. If row 0 holds the product with
// quantity 2 and its code is entered in row 3, row 0 goes to 3 and the name in row 3 is cleared. A
// product not yet in the grid is put into the given row.
void PurchaseItemsGrid::applyScannedProduct(int row, const Product &product)
{
    int found = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const PurchaseLine &line = m_lines.at(i);
        // Only lines tied to a product record can match; a name typed by hand has no id to
        // compare. The first match wins.
        if (line.product && line.product->id == product.id && line.isNamed()) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        selectProduct(row, product);
        return;
    }
    PurchaseLine &raised = m_lines[found];
    raised.quantityText = QString::number(raised.quantity() + 1);
    refreshRow(found);
    // The code typed into this row was a scan, not a name.
    if (found != row) {
        m_lines[row].setName(QString());
        refreshRow(row);
    }
    ensureNextRow(found);
    Q_EMIT linesChanged();
    Q_EMIT scanned(product.name + QStringLiteral(" quantity increased to ") + QString::number(raised.quantity()) +
                   QStringLiteral("."));
}

// Replaces the row's whole serial list and leaves the quantity alone. The refresh updates the text
// on the serial button.
void PurchaseItemsGrid::setSerialEntries(int row, const QList<PurchaseSerialEntry> &entries)
{
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines[row].serialEntries = entries;
    refreshRow(row);
    Q_EMIT linesChanged();
}

// Focuses the name field only when there is exactly one row, so a grid with several rows keeps the
// focus where it is.
void PurchaseItemsGrid::focusSoleRow()
{
    if (m_cells.size() == 1)
        m_cells.front()->name->setFocus();
}

// Handles Enter in a name field. The text is looked up as a scannable code as well: a hit is
// treated as a scan, and without one the name stays as typed. The row must be valid, because it is
// used here as an index without a check.
void PurchaseItemsGrid::nameEntered(int row)
{
    ensureNextRow(row);
    Cells &cells = *m_cells.at(static_cast<size_t>(row));
    cells.popup->hide();
    cells.name->clearFocus();
    const QString code = cells.name->text();
    if (std::optional<Product> product = m_products.findByScannableCode(code))
        applyScannedProduct(row, *product);
}

// Copies one line into its widgets; the row must exist in both lists. setText() does not emit
// textEdited, the signal the field handlers listen to, so a refresh never sets off another edit.
void PurchaseItemsGrid::refreshRow(int row)
{
    const PurchaseLine &line = m_lines.at(row);
    Cells &cells = *m_cells.at(static_cast<size_t>(row));
    // A field that already shows the text is left alone, because setText() moves the cursor to the
    // end. Without this, typing in the middle of a number would throw the cursor out after each
    // key.
    auto follow = [](QLineEdit *field, const QString &text) {
        if (field->text() != text)
            field->setText(text);
    };
    follow(cells.name, line.name);
    follow(cells.hsn, line.hsnText);
    follow(cells.quantity, line.quantityText);
    follow(cells.rate, line.rateText);
    follow(cells.gst, line.gstText);
    follow(cells.sale, line.salePriceText);
    follow(cells.markup, line.markupText);
    cells.unit->setUnit(line.unit);
    cells.serial->setText(PurchaseSerialTracking::buttonText(line));
    cells.total->setText(line.totalText());
}

// Must follow each change to the list of rows. Numbers and object names count from 1, so when the
// second of three rows goes, the third becomes "purchase-row-2".
void PurchaseItemsGrid::renumber()
{
    for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells.at(i)->position->setText(QString::number(i + 1));
        m_cells.at(i)->container->setObjectName(QStringLiteral("purchase-row-%1").arg(i + 1));
    }
}

// Shows either the hint or the table, never both, and fits the table's height to its rows. Call it
// after rows are added or removed.
void PurchaseItemsGrid::updateHint()
{
    m_hint->setVisible(m_lines.isEmpty());
    m_scroll->setVisible(!m_lines.isEmpty());
    // The page scrolls down, the table only sideways: it is as high as its rows.
    m_table->layout()->activate();
    auto *area = static_cast<QScrollArea *>(m_scroll);
    // Room for the horizontal bar is reserved even when it is not showing, so it cannot cover the
    // last row. A table 180 high with a bar of 15 gives 195.
    m_scroll->setFixedHeight(m_table->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
}

// Finds a row's present index by its container, the one thing about a row that does not change.
// Returns -1 once the row has been removed.
int PurchaseItemsGrid::rowOf(const QWidget *container) const
{
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells.at(i)->container == container)
            return static_cast<int>(i);
    }
    return -1;
}

// Builds and connects the widgets of one new row at the end. The line must already be the last in
// m_lines. Cells come first, since the popup and the handlers attach to fields that have to exist.
void PurchaseItemsGrid::appendRowWidgets(const PurchaseLine &line)
{
    auto cells = std::make_unique<Cells>();
    auto *container = new QWidget(m_table);
    cells->container = container;
    QToolButton *remove = buildRowCells(cells.get(), line);
    new DefaultNumberFocus(cells->quantity, 1, line.isNew);
    new DefaultNumberFocus(cells->rate, 0, true);
    new DefaultNumberFocus(cells->sale, 0, true);

    buildRowSuggestions(cells.get());
    wireNameCell(cells.get());
    wireFigureCells(cells.get(), remove);

    m_rowsLayout->addWidget(container);
    // Shown now, not later, so the table's height counts it at once.
    container->show();
    // Only the pointer moves, so the address the handlers captured stays good. The row has to be
    // in m_cells before refreshRow() can look it up.
    m_cells.push_back(std::move(cells));
    refreshRow(static_cast<int>(m_cells.size()) - 1);
}

// The row's cells left to right, each at its column's width; the remove
// button last.
QToolButton *PurchaseItemsGrid::buildRowCells(Cells *cells, const PurchaseLine &line)
{
    QWidget *container = cells->container;
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    cells->position = new QLabel;
    cells->position->setObjectName(QStringLiteral("position"));
    layout->addWidget(cell(kPositionWidth, cells->position, container));

    // Name and unit share one column, so they are stacked in a widget that goes into the cell as a
    // single child.
    auto *product = new QWidget;
    auto *productLayout = new QVBoxLayout(product);
    productLayout->setContentsMargins(0, 0, 0, 0);
    productLayout->setSpacing(kCellPadding);
    cells->name = compactField(QStringLiteral("product-name"), line.name, kProductWidth,
                               QStringLiteral("Type 2 letters to search or enter a new product name"));
    cells->name->setParent(product);
    productLayout->addWidget(cells->name);
    cells->unit = new ProductUnitField(line.unit, true, product);
    cells->unit->setObjectName(QStringLiteral("unit"));
    productLayout->addWidget(cells->unit);
    layout->addWidget(cell(kProductWidth, product, container));

    cells->hsn = compactField(QStringLiteral("hsn"), line.hsnText, kHsnWidth);
    layout->addWidget(cell(kHsnWidth, cells->hsn, container));
    cells->serial = new QToolButton;
    cells->serial->setObjectName(QStringLiteral("serial-tracking"));
    cells->serial->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cells->serial->setIcon(MaterialIcons::icon(QStringLiteral("qr_code_2"), ThemePalette::color(ThemeColor::Primary)));
    layout->addWidget(cell(kSerialWidth, cells->serial, container));
    cells->quantity = compactField(QStringLiteral("quantity"), line.quantityText, kQuantityWidth);
    layout->addWidget(cell(kQuantityWidth, cells->quantity, container));
    cells->rate = compactField(QStringLiteral("purchase-price"), line.rateText, kRateWidth, QStringLiteral("0.00"));
    MoneyFieldValidator::apply(cells->rate);
    layout->addWidget(cell(kRateWidth, cells->rate, container));
    cells->gst = compactField(QStringLiteral("gst"), line.gstText, kGstWidth);
    layout->addWidget(cell(kGstWidth, cells->gst, container));
    cells->sale = compactField(QStringLiteral("sale-price"), line.salePriceText, kSaleWidth, QStringLiteral("0.00"));
    MoneyFieldValidator::apply(cells->sale);
    layout->addWidget(cell(kSaleWidth, cells->sale, container));
    cells->markup = compactField(QStringLiteral("markup"), line.markupText, kMarkupWidth);
    layout->addWidget(cell(kMarkupWidth, cells->markup, container));
    cells->total = new QLabel;
    cells->total->setObjectName(QStringLiteral("row-total"));
    // Given the full inner width, 102 pixels, because cell() places its child on the left. A label
    // only as wide as its text could not line the totals up on the right.
    cells->total->setFixedWidth(kTotalWidth - 2 * kCellPadding);
    cells->total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(cell(kTotalWidth, cells->total, container));
    // Returned rather than kept in Cells, because only the click connection needs it.
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("remove-row"));
    remove->setToolTip(QStringLiteral("Remove row"));
    remove->setAutoRaise(true);
    MaterialIcons::setButtonIcon(remove, QStringLiteral("delete_outline"), ThemePalette::color(ThemeColor::Error),
                                 QStringLiteral("x"));
    layout->addWidget(cell(kRemoveWidth, remove, container));
    layout->addStretch(1);
    return remove;
}

// The products whose names start as typed, under the row's name.
void PurchaseItemsGrid::buildRowSuggestions(Cells *raw)
{
    // Fetches products a page at a time as maps, which the display function and the pick handler
    // turn back into products. It reads raw->query when it runs, so the query must be set before
    // the model is restarted.
    raw->suggestions = new LookupListModel(
        [this, raw](int offset, int limit) {
            QList<QVariantMap> rows;
            for (const Product &found : m_products.purchaseSuggestions(raw->query, offset, limit))
                rows.append(found.toMap());
            return rows;
        },
        [](const QVariantMap &row, int role) -> QVariant {
            // The tooltip repeats the full text for entries cut off by the list's width. Other
            // roles get an empty value.
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return suggestionText(Product::fromMap(row));
            return {};
        },
        kSuggestionPage, raw->container);
    raw->popup =
        new SuggestionPopup(raw->name, raw->suggestions, SuggestionPopup::Enter::PicksHighlighted, raw->container);
    raw->popup->setMaximumListSize(kSuggestionWidth, kSuggestionHeight);
}

// Every handler finds its row again: rows above it may have gone.
void PurchaseItemsGrid::wireNameCell(Cells *raw)
{
    // Captures the container rather than a number: after row 0 is removed, the handlers of the
    // former row 2 get 1.
    auto rowIndex = [this, container = raw->container] { return rowOf(container); };
    connect(raw->popup, &SuggestionPopup::picked, this, [this, raw, rowIndex](int picked) {
        const QVariantMap chosen = raw->suggestions->rowAt(picked);
        // An empty map is ignored, so it cannot overwrite the row with a blank product.
        if (!chosen.isEmpty())
            selectProduct(rowIndex(), Product::fromMap(chosen));
    });
    connect(raw->name, &QLineEdit::textEdited, this, [this, raw, rowIndex](const QString &text) {
        const int row = rowIndex();
        // The name is stored first because ensureNextRow() asks the line whether it is named. A
        // new row goes in at the end, so this row's index stays right.
        m_lines[row].setName(text);
        if (!text.trimmed().isEmpty())
            ensureNextRow(row);
        // The order matters: the restarted model searches for the query, and the popup then shows
        // what it found.
        raw->query = text;
        raw->suggestions->restart();
        raw->popup->refresh();
        Q_EMIT linesChanged();
    });
    connect(raw->name, &QLineEdit::returnPressed, this, [this, rowIndex] { nameEntered(rowIndex()); });
}

// Connects the remaining fields. A figure's handler stores the typed text, lets the line update
// what depends on it, refreshes the row and then sends linesChanged.
void PurchaseItemsGrid::wireFigureCells(Cells *raw, QToolButton *remove)
{
    auto rowIndex = [this, container = raw->container] { return rowOf(container); };
    // Only stored, like the unit further down: there is no refresh and no linesChanged, so a
    // listener sees the new value when it next reads the lines.
    connect(raw->hsn, &QLineEdit::textEdited, this,
            [this, rowIndex](const QString &text) { m_lines[rowIndex()].hsnText = text; });
    connect(raw->quantity, &QLineEdit::textEdited, this, [this, rowIndex](const QString &text) {
        const int row = rowIndex();
        m_lines[row].quantityText = text;
        // Done before the refresh, so the serial button's text is made from the trimmed list.
        m_lines[row].trimSerialsToQuantity();
        refreshRow(row);
        Q_EMIT linesChanged();
    });
    // Builds the handler for both price fields; the member pointer says which text of the line to
    // set. Editing either price keeps the other and works out the markup again.
    auto priceEdited = [this, rowIndex](QString PurchaseLine::*field) {
        return [this, rowIndex, field](const QString &text) {
            const int row = rowIndex();
            m_lines[row].*field = text;
            m_lines[row].recalculateMarkupFromSalePrice();
            refreshRow(row);
            Q_EMIT linesChanged();
        };
    };
    connect(raw->rate, &QLineEdit::textEdited, this, priceEdited(&PurchaseLine::rateText));
    connect(raw->sale, &QLineEdit::textEdited, this, priceEdited(&PurchaseLine::salePriceText));
    connect(raw->markup, &QLineEdit::textEdited, this, [this, rowIndex](const QString &text) {
        const int row = rowIndex();
        m_lines[row].markupText = text;
        // The opposite direction: a typed markup sets the sale price. The two do not chase each
        // other, since the refresh does not count as typing.
        m_lines[row].recalculateSalePriceFromMarkup();
        refreshRow(row);
        Q_EMIT linesChanged();
    });
    connect(raw->gst, &QLineEdit::textEdited, this, [this, rowIndex](const QString &text) {
        const int row = rowIndex();
        m_lines[row].gstText = text;
        // Brings the row's total up to date, as refreshRow() asks the line for its total text
        // again.
        refreshRow(row);
        Q_EMIT linesChanged();
    });
    connect(raw->unit, &ProductUnitField::unitChosen, this,
            [this, rowIndex](const QString &unit) { m_lines[rowIndex()].unit = unit; });
    connect(raw->serial, &QToolButton::clicked, this, [this, rowIndex] {
        // The grid opens nothing itself. The index it sends is good only until rows are added or
        // removed.
        if (!m_orderMode)
            Q_EMIT trackingRequested(rowIndex());
    });
    connect(remove, &QToolButton::clicked, this, [this, rowIndex] { removeRow(rowIndex()); });
}

} // namespace erp

#include "moc_purchase_items_grid.cpp"
