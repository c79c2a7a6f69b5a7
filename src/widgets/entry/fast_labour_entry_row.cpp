/*
 * Builds the labour table with one entry row under its lines, and runs the step that adds a line.
 * Committing reads the typed values, calls the owner's add callback, and then decides whether the
 * description gets the focus back. The owner answers through setRows, which refills the model and
 * moves the position number on. Text changes in quantity and rate recompute the amount, while
 * emptying the description marks a reset that re-arms the default numbers. The rows kept here also
 * serve the table's action buttons, so rows and model lines must stay in the same order.
 */
#include "widgets/entry/fast_labour_entry_row.h"

#include "utils/money_text.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kFieldHeight = 42;
// One width per model column, in the same order. The entry fields take theirs by the same index,
// so a column added, removed or moved here needs the same change in the model's columns, in
// setRows and in the entry row.
const QList<int> kWidths{44, 220, 88, 64, 92, 68, 120, 148};
// Index of the "actions" column, the last of the eight in kWidths and in the model's column list.
constexpr int kActionsColumn = 7;
// The description column gives up width to a narrow host down to this.
constexpr int kMinDescriptionWidth = 140;

const QString kGstHint = QStringLiteral(
    "Enter labour description, quantity, price, HSN/SAC and GST %. GST invoices require both tax fields; 0% is "
    "allowed.");
const QString kPlainHint = QStringLiteral(
    "Enter labour description, quantity and price. HSN/SAC and GST are optional (blank GST = 0%). ADD LABOUR is "
    "directly after Amount; leave the final blank row empty to skip it.");

QLineEdit *entryField(const QString &name, const QString &hint, int width, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setFixedSize(width, kFieldHeight);
    return field;
}

// Blank or unreadable text gives no value, which lets callers tell a missing number from a typed
// 0: " 2.5 " reads as 2.5 and "0" as 0, but "" and "1,5" give nothing. The decimal sign is a point
// whatever the system locale.
std::optional<double> decimal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

FastLabourEntryRow::FastLabourEntryRow(bool gstInvoice, QWidget *parent, const QString &title) : QWidget(parent)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The keys here are those setRows puts into each line's map; a key spelled differently in one
    // place leaves its column without the value.
    m_model = new EntryLinesModel({{EntryLinesModel::kPositionKey, QStringLiteral("S.No"), left},
                                   {QStringLiteral("description"), QStringLiteral("Labour / Service"), left},
                                   {QStringLiteral("hsn_code"), QStringLiteral("HSN / SAC"), left},
                                   {QStringLiteral("quantity"), QStringLiteral("Qty"), centre},
                                   {QStringLiteral("rate"), QStringLiteral("Rate"), right},
                                   {QStringLiteral("gst_percentage"), QStringLiteral("GST %"), centre},
                                   {QStringLiteral("amount"), QStringLiteral("Amount"), right},
                                   {QStringLiteral("actions"), QString(), centre}},
                                  this);
    m_model->setBoldKey(QStringLiteral("description"));

    auto *heading = new QLabel(title, this);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);

    // The table asks for a row's actions by number at the time it needs them, so the answer comes
    // from the current m_rows. A row number outside the list yields a default row, which has no
    // actions.
    m_table =
        new EntryLinesTable(m_model, kWidths, kActionsColumn, [this](int row) { return m_rows.value(row).actions; });

    auto *entry = new QWidget;
    m_position = new QLabel(entry);
    m_position->setObjectName(QStringLiteral("fast-labour-position"));
    m_position->setFixedWidth(kWidths.at(0));
    m_description = entryField(QStringLiteral("fast-labour-description"), QStringLiteral("Labour description"),
                               kWidths.at(1), entry);
    // Column 1 is the description, in the table and in kWidths alike. The field is passed along
    // with the column so that both can follow the same width.
    m_table->setFlexColumn(1, m_description, kMinDescriptionWidth);
    m_hsn = entryField(QStringLiteral("fast-labour-hsn"), QStringLiteral("Optional"), kWidths.at(2), entry);
    m_quantity = entryField(QStringLiteral("fast-labour-quantity"), QStringLiteral("1"), kWidths.at(3), entry);
    m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    // Most labour is one job: the quantity starts as a real "1", not a hint.
    m_quantity->setText(QStringLiteral("1"));
    m_rate = entryField(QStringLiteral("fast-labour-rate"), QStringLiteral("0.00"), kWidths.at(4), entry);
    MoneyFieldValidator::apply(m_rate);
    m_gst = entryField(QStringLiteral("fast-labour-gst"), QStringLiteral("Optional"), kWidths.at(5), entry);
    m_gst->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount = new QLabel(entry);
    m_amount->setObjectName(QStringLiteral("fast-labour-amount"));
    m_amount->setFixedWidth(kWidths.at(6));
    m_amount->setAlignment(right);
    m_add = new QPushButton(QStringLiteral("ADD LABOUR"), entry);
    m_add->setObjectName(QStringLiteral("fast-labour-add-next-button"));
    m_add->setFixedSize(kWidths.at(7), kFieldHeight);
    MaterialIcons::setButtonIcon(m_add, QStringLiteral("add"), ThemePalette::color(ThemeColor::OnPrimary),
                                 QStringLiteral("ADD LABOUR"));
    m_add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; }")
                             .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));

    // The second argument is the field's default number: 1 for quantity, 0 for rate. Both helpers
    // start with the same reset key, and descriptionChanged hands them a new one after each reset.
    m_quantityFocus = new DefaultNumberFocus(m_quantity, 1);
    m_rateFocus = new DefaultNumberFocus(m_rate, 0);
    m_quantityFocus->setResetKey(m_resetCount);
    m_rateFocus->setResetKey(m_resetCount);

    QHBoxLayout *entryLayout = EntryLinesTable::entryRowLayout(entry);
    // The cells go in from left to right in column order, so that each field stands under its own
    // column of the table.
    for (QWidget *cell :
         {static_cast<QWidget *>(m_position), static_cast<QWidget *>(m_description), static_cast<QWidget *>(m_hsn),
          static_cast<QWidget *>(m_quantity), static_cast<QWidget *>(m_rate), static_cast<QWidget *>(m_gst),
          static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_add)})
        entryLayout->addWidget(cell);
    entryLayout->addStretch(1);

    QScrollArea *scroll = EntryLinesTable::withEntryRow(m_table, entry, this);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("fast-labour-hint"));
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    layout->addWidget(heading);
    layout->addWidget(scroll);
    layout->addWidget(m_hint);

    connect(m_description, &QLineEdit::returnPressed, m_hsn, [this] { m_hsn->setFocus(Qt::TabFocusReason); });
    connect(m_hsn, &QLineEdit::returnPressed, m_quantity, [this] { m_quantity->setFocus(Qt::TabFocusReason); });
    connect(m_quantity, &QLineEdit::returnPressed, m_rate, [this] { m_rate->setFocus(Qt::TabFocusReason); });
    // Enter in the rate commits at once and passes over the GST field, which is optional. The
    // focus is dropped before the commit, so whatever the field does on losing focus has happened
    // by the time the owner reads it.
    for (QLineEdit *last : {m_rate, m_gst}) {
        connect(last, &QLineEdit::returnPressed, this, [this, last] {
            last->clearFocus();
            commitAndFocusNext();
        });
    }
    connect(m_add, &QPushButton::clicked, this, &FastLabourEntryRow::commitAndFocusNext);
    // textChanged also fires when the owner sets the text in code, which textEdited would not.
    // Noticing a reset and refreshing the amount after it both depend on that.
    connect(m_description, &QLineEdit::textChanged, this, &FastLabourEntryRow::descriptionChanged);
    connect(m_quantity, &QLineEdit::textChanged, this, &FastLabourEntryRow::refreshAmount);
    connect(m_rate, &QLineEdit::textChanged, this, &FastLabourEntryRow::refreshAmount);

    // The starting state is set by the same methods the owner uses later: the empty list gives
    // position 1. The amount needs its own call because the quantity's "1" was set before the
    // signals were connected.
    setGstInvoice(gstInvoice);
    setRows({});
    refreshAmount();
}

void FastLabourEntryRow::setRows(QList<FastLabourExistingRow> rows)
{
    // Stored before the model changes, since a table that redraws on setLines looks up the actions
    // in m_rows.
    m_rows = std::move(rows);
    QList<QVariantMap> lines;
    for (const FastLabourExistingRow &row : m_rows) {
        lines.append({{QStringLiteral("description"), row.description},
                      {QStringLiteral("hsn_code"), row.hsnCode},
                      {QStringLiteral("quantity"), row.quantity},
                      {QStringLiteral("rate"), row.rate},
                      {QStringLiteral("gst_percentage"), row.gstPercentage},
                      {QStringLiteral("amount"), row.amount},
                      {QStringLiteral("actions"), QString()}});
    }
    m_model->setLines(lines);
    // The entry row is numbered as the line it would become: with 3 lines it shows 4, with none it
    // shows 1.
    m_position->setText(QString::number(m_rows.size() + 1));
}

void FastLabourEntryRow::setEntryEnabled(bool enabled)
{
    // Kept as well as disabling the fields, because commitAndFocusNext is public and can be called
    // without the button, and its delayed focus step checks the flag again.
    m_enabled = enabled;
    for (QWidget *field :
         {static_cast<QWidget *>(m_description), static_cast<QWidget *>(m_hsn), static_cast<QWidget *>(m_quantity),
          static_cast<QWidget *>(m_rate), static_cast<QWidget *>(m_gst), static_cast<QWidget *>(m_add)})
        field->setEnabled(enabled);
}

void FastLabourEntryRow::setGstInvoice(bool gstInvoice)
{
    // Changes the hint alone; the checks in commitAndFocusNext are the same for both kinds of
    // invoice.
    m_hint->setText(gstInvoice ? kGstHint : kPlainHint);
}

QString FastLabourEntryRow::amountText() const
{
    return m_amount->text();
}

QString FastLabourEntryRow::positionText() const
{
    return m_position->text();
}

QString FastLabourEntryRow::hintText() const
{
    return m_hint->text();
}

void FastLabourEntryRow::commitAndFocusNext()
{
    if (!m_enabled || m_description->text().trimmed().isEmpty())
        return;
    // All values are read before the callback, because the owner resets the fields during it. Read
    // afterwards, a good line would be judged by the reset texts and the focus would not return.
    const double quantity = decimal(m_quantity->text()).value_or(0.0);
    const std::optional<double> rate = decimal(m_rate->text());
    const QString gstText = m_gst->text().trimmed();
    const std::optional<double> gst = decimal(gstText);
    // A blank GST passes, and so do numbers from 0 to 100 with both ends included; "abc" and "101"
    // do not.
    const bool gstAcceptable = gstText.isEmpty() || (gst.has_value() && gst.value() >= 0 && gst.value() <= 100);
    // Runs even when the numbers are not acceptable, so the owner sees each attempt that has a
    // description. The result below governs the focus alone.
    if (m_onAdd)
        m_onAdd();
    // Quantity must be above 0, while a rate of 0 is accepted if it was typed. Quantity "2" with
    // rate "500" and no GST passes; a blank rate does not.
    const bool acceptable = quantity > 0 && rate.has_value() && rate.value() >= 0 && gstAcceptable;
    if (!acceptable)
        return;
    // Waits until the current event is done, so the focus moves after the owner's updates. The
    // callback may have hidden or disabled the row meanwhile, hence the second check; with this as
    // context, the timer does nothing once the row is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && m_enabled)
            m_description->setFocus(Qt::OtherFocusReason);
    });
}

void FastLabourEntryRow::descriptionChanged(const QString &text)
{
    // The page cleared the entry after adding a line: the numbers' defaults
    // select again on their next focus.
    if (text.isEmpty() && !m_lastDescription.isEmpty()) {
        // Counts changes from some text to none, so clearing an already empty field adds nothing.
        // Deleting the text by hand counts too.
        ++m_resetCount;
        // Once the page has restored every field, as a rebuild would.
        QTimer::singleShot(0, this, [this] {
            m_quantityFocus->setResetKey(m_resetCount);
            m_rateFocus->setResetKey(m_resetCount);
        });
    }
    // Updated last, as the test above needs the text from before this change.
    m_lastDescription = text;
}

void FastLabourEntryRow::refreshAmount()
{
    // Blank or unreadable numbers count as 0, so a half-filled row shows a zero amount: 2 at 150.5
    // gives 301, and 2 with no rate gives 0. GST is not included.
    const double amount = decimal(m_quantity->text()).value_or(0.0) * decimal(m_rate->text()).value_or(0.0);
    m_amount->setText(MoneyText::screen(amount));
}

} // namespace erp

#include "moc_fast_labour_entry_row.cpp"
