/*
 * Shows one product's serial records in a table that can be searched and filtered by status. The
 * constructor reads the records once from the store; if that throws, it lays out just an error
 * message and the Close button and returns, leaving the model, table and filter widgets null.
 * Otherwise the records go into a SerialListModel, and a change of search text or status runs
 * applyFilter(), which narrows the model, rewrites the shown/total chip and swaps the table for a
 * message when no row is left. A click in the History column opens that row's history dialog.
 */
#include "pages/inventory/serial_list_dialog.h"

#include "database/products/product_store.h"
#include "models/products/product_serial_rules.h"
#include "pages/inventory/serial_history_dialog.h"
#include "pages/inventory/serial_list_model.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

QLabel *chip(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 10px; "
                                        "padding: 3px 10px; }")
                             .arg(ThemePalette::css(ThemeColor::InfoTint), ThemePalette::css(ThemeColor::InfoBorder)));
    return label;
}

QLabel *legend(const QString &text, ThemeColor colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(ThemePalette::textStyle(colour));
    return label;
}

} // namespace

SerialListDialog::SerialListDialog(Database &database, Product product, QDate today, QWidget *parent)
    : QDialog(parent), m_database(database), m_product(std::move(product)), m_today(today)
{
    setObjectName(QStringLiteral("serial-list-dialog"));
    const QString titleText = QStringLiteral("Serial / Barcode — ") + m_product.name;
    setWindowTitle(titleText);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(titleText, this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    heading->addWidget(title, 1);
    // Left empty here: applyFilter() writes the text once the records are loaded, and the failure
    // path hides the chip instead.
    m_chip = chip(QString(), this);
    m_chip->setObjectName(QStringLiteral("serial-shown-chip"));
    heading->addWidget(m_chip);
    layout->addLayout(heading);

    // Built before the read because both the failure layout and the normal one end with it.
    // Auto-default is off so that Enter in the search field doesn't press it and close the dialog.
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("serial-list-close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    QList<QVariantMap> records;
    try {
        records = ProductStore(m_database).getProductSerials(*m_product.id);
    } catch (const std::exception &error) {
        // shownChip() tests for this hidden state, so it returns an empty string after a failed
        // read.
        m_chip->hide();
        m_message = new QLabel(ScreenFailure::text(QStringLiteral("Could not load serials: "), error), this);
        m_message->setObjectName(QStringLiteral("serial-list-message"));
        m_message->setWordWrap(true);
        layout->addWidget(m_message, 1);
        layout->addWidget(close, 0, Qt::AlignRight);
        return;
    }

    auto *filters = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("serial-search"));
    m_search->setPlaceholderText(QStringLiteral("Search Serial / Barcode / Status / Bill / Customer / Job Card"));
    filters->addWidget(m_search, 1);
    filters->addWidget(new QLabel(QStringLiteral("Status"), this));
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("serial-status"));
    // Each entry carries its rule constant as item data, which applyFilter() reads, so the visible
    // wording can change without affecting the filter.
    m_status->addItem(QStringLiteral("All Status"), ProductSerialRules::kAll);
    m_status->addItem(QStringLiteral("Available"), ProductSerialRules::kAvailable);
    m_status->addItem(QStringLiteral("Sold"), ProductSerialRules::kSold);
    m_status->addItem(QStringLiteral("Service"), ProductSerialRules::kService);
    filters->addWidget(m_status);
    layout->addLayout(filters);

    const ProductSerialRules::Counts counts = ProductSerialRules::count(records);
    auto *chips = new QHBoxLayout;
    chips->addWidget(chip(QStringLiteral("Total: %1").arg(counts.total), this));
    chips->addWidget(chip(QStringLiteral("Available: %1").arg(counts.available), this));
    chips->addWidget(chip(QStringLiteral("Sold: %1").arg(counts.sold), this));
    chips->addWidget(chip(QStringLiteral("Service: %1").arg(counts.service), this));
    chips->addStretch();
    layout->addLayout(chips);
    auto *legends = new QHBoxLayout;
    legends->addWidget(legend(QStringLiteral("● AVAILABLE: Can be selected"), ThemeColor::Success, this));
    legends->addWidget(legend(QStringLiteral("● SOLD: Locked"), ThemeColor::Alert, this));
    legends->addWidget(legend(QStringLiteral("● SERVICE: In service"), ThemeColor::Primary, this));
    legends->addStretch();
    layout->addLayout(legends);

    m_model = new SerialListModel(records, m_today, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("serial-table"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // One width per model column, in ColumnIndex order: a new column needs an entry here too, or
    // the loop reads past the array. The widths add up to 1288 pixels, more than the 1250 the
    // dialog opens with at most, so the table scrolls sideways at first.
    const int widths[] = {48, 170, 150, 100, 120, 110, 120, 160, 130, 110, 70};
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_table->setColumnWidth(column, widths[column]);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == SerialListModel::History)
            showHistory(index.row());
    });
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("serial-list-message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_body = new QStackedWidget(this);
    m_body->addWidget(m_table);
    m_body->addWidget(m_message);
    layout->addWidget(m_body, 1);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Connected after the combo box is filled, since adding its first item changes the current
    // index, and after the model, message and stack exist, since applyFilter() uses them all.
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    applyFilter();

    QSize size(1250, 680);
    // Keeps a margin of 32 by 48 pixels to the screen's usable area: with 1280 x 720 available the
    // limit is 1248 x 672, and the dialog takes exactly that.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() - QSize(32, 48));
    resize(size);
}

void SerialListDialog::applyFilter()
{
    m_model->setFilter(m_search->text(), m_status->currentData().toString());
    const int total = static_cast<int>(m_model->records().size());
    m_chip->setText(QStringLiteral("%1/%2").arg(m_model->shownCount()).arg(total));
    // Having no records and having no match get different messages. With 12 records, 3 matches
    // give "3/12" and the table, while no match gives "0/12" and the second message.
    if (total == 0) {
        m_message->setText(QStringLiteral("No serial or barcode records found.\nThis product may not have serial "
                                          "tracking enabled."));
        m_body->setCurrentWidget(m_message);
    } else if (m_model->shownCount() == 0) {
        m_message->setText(QStringLiteral("No matching serial / barcode records found."));
        m_body->setCurrentWidget(m_message);
    } else {
        m_message->clear();
        m_body->setCurrentWidget(m_table);
    }
}

QString SerialListDialog::shownChip() const
{
    // isHidden() reports an explicit hide, so the text can be read before the dialog itself is
    // shown, when isVisible() would still be false.
    return m_chip->isHidden() ? QString() : m_chip->text();
}

QString SerialListDialog::messageText() const
{
    return m_message ? m_message->text() : QString();
}

void SerialListDialog::showHistory(int row)
{
    // m_model is null after a failed read. The upper bound is rowCount(), the rows the model
    // currently exposes, not shownCount(), which counts every match.
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    SerialHistoryDialog dialog(m_database, m_model->rowAt(row), m_today, this);
    dialog.exec();
}

} // namespace erp

#include "moc_serial_list_dialog.cpp"
