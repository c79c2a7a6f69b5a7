/*
 * Builds the product entry widget: the lines table, the search row under it and the suggestion
 * list, and turns typing, scanning or picking into one chosen product. These ways of choosing end
 * in select, which sets m_busy, calls the page's callback and watches its future; finishSelection
 * then clears the search after success or keeps the text after a failure. The page adds the line
 * itself and passes the rows back through setRows. m_enabled and m_busy together gate the input,
 * and updateActive has to run after either changes.
 */
#include "widgets/entry/fast_item_entry_row.h"

#include "models/products/product_lookup.h"
#include "models/products/product_search_rules.h"
#include "utils/money_text.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/product_cell_delegate.h"
#include "widgets/entry/suggestion_popup.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

// Table columns and entry row cells both take their widths from here by index, so the order must
// match the columns of the model made in the constructor. They add up to 942 pixels.
const QList<int> kWidths{52, 280, 105, 75, 125, 85, 120, 100};
// The product column gives up width to a narrow host down to this.
constexpr int kMinNameWidth = 150;
constexpr int kActionsColumn = 7;

// "Stock 4  •  Rate ₹120.00  •  HSN 8471  •  GST 18%" under the name.
QString matchText(const QVariantMap &row)
{
    const Product product = Product::fromMap(row);
    return product.name + QLatin1Char('\n') +
           QStringLiteral("Stock %1  •  Rate %2  •  HSN %3  •  GST %4%")
               .arg(product.stock)
               .arg(MoneyText::screen(product.salePrice))
               .arg(product.hsnCode)
               .arg(product.gstPercentage, 0, 'f', 0);
}

// The keys have to match the column keys of the model. unit, unit_editable and warning have no
// column of their own and travel along in the line's map; unit_editable is true just when the row
// has a handler for choosing a unit.
QVariantMap lineOf(const FastItemExistingRow &row)
{
    return {{QStringLiteral("product"), row.productName},
            {QStringLiteral("unit"), row.unit},
            {QStringLiteral("unit_editable"), static_cast<bool>(row.onUnitChosen)},
            {QStringLiteral("warning"), row.warning},
            {QStringLiteral("hsn"), row.hsn},
            {QStringLiteral("quantity"), row.quantity},
            {QStringLiteral("rate"), row.rate},
            {QStringLiteral("gst"), row.gst},
            {QStringLiteral("amount"), row.amount},
            {QStringLiteral("actions"), QString()}};
}

QLabel *placeholder(const QString &text, int width, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(width);
    label->setAlignment(alignment);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    return label;
}

} // namespace

FastItemEntryRow::FastItemEntryRow(ProductLookup *lookup, OnSelected onSelected, const Options &options,
                                   QWidget *parent)
    : QWidget(parent), m_lookup(lookup), m_onSelected(std::move(onSelected))
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_lines = new EntryLinesModel({{EntryLinesModel::kPositionKey, QStringLiteral("S.No"), left},
                                   {QStringLiteral("product"), QStringLiteral("Product"), left},
                                   {QStringLiteral("hsn"), QStringLiteral("HSN Code"), left},
                                   {QStringLiteral("quantity"), QStringLiteral("Qty"), centre},
                                   {QStringLiteral("rate"), QStringLiteral("Rate"), right},
                                   {QStringLiteral("gst"), QStringLiteral("GST %"), centre},
                                   {QStringLiteral("amount"), QStringLiteral("Amount"), right},
                                   {QStringLiteral("actions"), QString(), centre}},
                                  this);
    m_lines->setBoldKey(QStringLiteral("product"));
    // Editing the Product cell chooses the line's unit.
    m_lines->setEditable({QStringLiteral("product"), QStringLiteral("quantity"), QStringLiteral("rate")},
                         [this](int row, const QString &key, const QString &text) {
                             // The model delivers edits through the event queue, so the rows may
                             // have been replaced by a shorter list since the cell was typed in.
                             if (row >= m_rows.size())
                                 return;
                             const FastItemExistingRow &line = m_rows.at(row);
                             const auto &edited = key == QLatin1String("product")    ? line.onUnitChosen
                                                  : key == QLatin1String("quantity") ? line.onQuantityEdited
                                                                                     : line.onRateEdited;
                             if (edited)
                                 edited(text);
                         });

    auto *heading = new QLabel(options.title, this);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);

    // value() gives a default row when the index is past the end, so a line still in the table
    // while m_rows is already shorter just has no actions.
    m_table =
        new EntryLinesTable(m_lines, kWidths, kActionsColumn, [this](int row) { return m_rows.value(row).actions; });
    m_table->setItemDelegateForColumn(1, new ProductCellDelegate(m_table));
    // Row heights come from the delegates, so they are measured again now that the product column
    // has its own.
    m_table->fitHeight();

    auto *entry = new QWidget;
    m_position = placeholder(QStringLiteral("1"), kWidths.at(0), left, entry);
    m_position->setObjectName(QStringLiteral("fast-item-position"));
    // Drops the muted style that placeholder gave it: this number is real, unlike the sample
    // values in the cells beside it.
    m_position->setStyleSheet(QString());
    m_search = new QLineEdit(entry);
    m_search->setObjectName(QStringLiteral("fast-item-empty-row"));
    m_search->setPlaceholderText(options.hint);
    m_search->setFixedWidth(kWidths.at(1));
    // The search field sits under the Product column and has to shrink with it, or the cells to
    // its right would no longer line up with the table.
    m_table->setFlexColumn(1, m_search, kMinNameWidth);
    auto *close = MaterialIcons::label(QStringLiteral("close"), ThemePalette::color(ThemeColor::TextMuted), 16,
                                       QStringLiteral("×"), entry);
    close->setFixedWidth(kWidths.at(7));
    close->setAlignment(centre);
    QHBoxLayout *entryLayout = EntryLinesTable::entryRowLayout(entry);
    entryLayout->addWidget(m_position);
    entryLayout->addWidget(m_search);
    entryLayout->addWidget(placeholder(QString(), kWidths.at(2), left, entry));
    entryLayout->addWidget(placeholder(QStringLiteral("1"), kWidths.at(3), centre, entry));
    entryLayout->addWidget(placeholder(QStringLiteral("0.00"), kWidths.at(4), right, entry));
    entryLayout->addWidget(placeholder(QStringLiteral("0"), kWidths.at(5), centre, entry));
    entryLayout->addWidget(placeholder(QStringLiteral("₹0.00"), kWidths.at(6), right, entry));
    entryLayout->addWidget(close);
    entryLayout->addStretch(1);

    QScrollArea *scroll = EntryLinesTable::withEntryRow(m_table, entry, this);

    m_bulk = new QPushButton(options.bulkLabel, this);
    m_bulk->setObjectName(QStringLiteral("fast-item-bulk-button"));
    MaterialIcons::setButtonIcon(m_bulk, QStringLiteral("playlist_add"), ThemePalette::color(ThemeColor::Primary),
                                 options.bulkLabel);
    m_bulk->setText(options.bulkLabel);
    m_bulk->hide();
    auto *hint = new QLabel(kHint, this);
    hint->setWordWrap(true);
    hint->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    layout->addWidget(heading);
    layout->addWidget(scroll);
    layout->addWidget(m_bulk, 0, Qt::AlignLeft);
    layout->addWidget(hint);

    m_matches = new LookupListModel(
        [this](int offset, int limit) {
            // m_query is read at fetch time, so a restart searches for the latest text. While the
            // entry is disabled or a product is being added, the fetch gives no rows.
            QList<QVariantMap> rows;
            // Only the first matches are offered: no further pages.
            if (offset > 0 || !m_enabled || m_busy)
                return rows;
            for (const Product &product :
                 m_lookup->itemMatches(m_query, 0, std::min(limit, ProductSearchRules::kItemRowMaximumMatches)))
                rows.append(product.toMap());
            return rows;
        },
        [](const QVariantMap &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return matchText(row);
            if (role == Qt::DecorationRole)
                return MaterialIcons::icon(QStringLiteral("inventory_2"), ThemePalette::color(ThemeColor::Primary));
            return {};
        },
        ProductSearchRules::kItemRowMaximumMatches, this);
    // Nothing is highlighted when the list opens, so a scanner's Enter looks
    // its code up; once the user moves the highlight, Enter picks that entry.
    m_popup = new SuggestionPopup(m_search, m_matches, SuggestionPopup::Enter::PicksHighlighted, this);
    m_popup->setMaximumListSize(kPopupWidth, kPopupHeight);

    // textEdited fires for the user's typing, not for setText or clear, so filling in a picked
    // name does not start another search.
    connect(m_search, &QLineEdit::textEdited, this, &FastItemEntryRow::searchEdited);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_search->text();
        if (text.trimmed().isEmpty() && m_onEmptyEnter && m_enabled && !m_busy) {
            m_onEmptyEnter();
            return;
        }
        m_search->clearFocus();
        selectExactCode(text);
    });
    // Qty and Enter: the line is done, the next one starts.
    connect(m_table, &EntryLinesTable::editSubmitted, this, [this](int, int column) {
        if (column == kQuantityColumn && m_search->isEnabled())
            m_search->setFocus(Qt::OtherFocusReason);
    });
    connect(m_popup, &SuggestionPopup::picked, this, [this](int row) {
        // The list can change between showing and picking, so the row number is checked against
        // the rows it holds now.
        if (row < 0 || row >= m_matches->rowCount())
            return;
        const Product product = Product::fromMap(m_matches->rowAt(row));
        m_search->setText(product.name);
        select(product);
    });
    connect(m_bulk, &QPushButton::clicked, this, [this] {
        if (m_onBulkAdd && m_enabled && !m_busy)
            m_onBulkAdd();
    });
    setRows({});
}

void FastItemEntryRow::setOnBulkAdd(std::function<void()> onBulkAdd)
{
    m_onBulkAdd = std::move(onBulkAdd);
    m_bulk->setVisible(static_cast<bool>(m_onBulkAdd));
    updateActive();
}

void FastItemEntryRow::setRows(QList<FastItemExistingRow> rows)
{
    m_rows = std::move(rows);
    QList<QVariantMap> lines;
    for (const FastItemExistingRow &row : m_rows)
        lines.append(lineOf(row));
    m_lines->setLines(lines);
    // The entry row shows the number its line would get: after two lines it reads 3.
    m_position->setText(QString::number(m_rows.size() + 1));
}

void FastItemEntryRow::updateRow(int index, FastItemExistingRow row)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index] = std::move(row);
    m_lines->updateLine(index, lineOf(m_rows.at(index)));
}

void FastItemEntryRow::setEntryEnabled(bool enabled)
{
    m_enabled = enabled;
    updateActive();
}

QString FastItemEntryRow::positionText() const
{
    return m_position->text();
}

void FastItemEntryRow::select(const Product &product)
{
    if (m_busy || !m_onSelected)
        return;
    // Set before the callback runs, so a choice made from within it, or before its future ends,
    // returns at the check above.
    m_busy = true;
    m_popup->hide();
    updateActive();
    QFuture<void> adding;
    try {
        adding = m_onSelected(product);
    } catch (const std::exception &) {
        // The page shows its own message; the text stays for another try.
        finishSelection(false);
        return;
    }
    // A child of this widget, so if the form closes first the watcher goes too and no result
    // reaches a deleted row.
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        bool succeeded = !watcher->future().isCanceled();
        try {
            // The future has already ended, so this does not block; it is called to rethrow an
            // exception stored in it.
            watcher->future().waitForFinished();
        } catch (...) {
            succeeded = false;
        }
        watcher->deleteLater();
        finishSelection(succeeded);
    });
    // Set after connecting, so that the finished signal of a future that is already done is not
    // missed.
    watcher->setFuture(adding);
}

void FastItemEntryRow::searchEdited(const QString &text)
{
    // Stored before the restart because the fetch function of m_matches reads it.
    m_query = text;
    m_matches->restart();
    if (m_search->hasFocus())
        m_popup->refresh();
}

void FastItemEntryRow::selectExactCode(const QString &text)
{
    if (m_busy || !m_enabled)
        return;
    // Code before name: a text that is both one product's code and another's name picks the
    // product with that code.
    if (const std::optional<Product> product = m_lookup->findByScannableCode(text)) {
        select(*product);
        return;
    }
    if (const std::optional<Product> named = namedProduct(text))
        select(*named);
}

// Runs the same search as the suggestion list, with the same cap, so a product beyond that many
// matches is not considered. Nothing is returned when the text stays ambiguous, and Enter then
// adds nothing.
std::optional<Product> FastItemEntryRow::namedProduct(const QString &text) const
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    const QList<Product> matches = m_lookup->itemMatches(typed, 0, ProductSearchRules::kItemRowMaximumMatches);
    // A single match is taken even when its name is not the typed text: "hex" picks "Hex Bolt" if
    // that is all the search finds.
    if (matches.size() == 1)
        return matches.first();
    // With several matches the whole name decides, ignoring case and outer spaces: typing "bolt"
    // when "Bolt" and "Bolt Long" are found picks "Bolt". Among equal names the first match wins.
    for (const Product &product : matches) {
        if (product.name.trimmed().compare(typed, Qt::CaseInsensitive) == 0)
            return product;
    }
    return std::nullopt;
}

void FastItemEntryRow::finishSelection(bool succeeded)
{
    // Clearing the field by code sends no textEdited, so the query and the list are reset here
    // too. After a failure all three stay for another try.
    if (succeeded) {
        m_search->clear();
        m_query.clear();
        m_matches->restart();
    }
    m_busy = false;
    updateActive();
}

void FastItemEntryRow::updateActive()
{
    // Both flags have to agree: setEntryEnabled(true) during an add leaves the field disabled
    // until finishSelection runs.
    const bool active = m_enabled && !m_busy;
    m_search->setEnabled(active);
    m_bulk->setEnabled(active);
    if (!active)
        m_popup->hide();
}

} // namespace erp

#include "moc_fast_item_entry_row.cpp"
