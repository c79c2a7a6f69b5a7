/*
 * Builds a modal editor for one stored bill, laid out as cards for the date, product lines, labour
 * lines, new entries and the advance. The bill stays in the details page: the dialog reads it from
 * there, writes each section through the invoice edit store, then has the page reload and redraws
 * from it. Typed line text lives in buffers keyed by line id, so it outlives the redraw. Nearly
 * every write passes through one routine that blocks the buttons, runs the change, reloads and
 * reports; removing a line goes through the page instead.
 */
#include "pages/billing/invoice_editor_dialog.h"

#include "database/products/product_search_store.h"
#include "database/sales/bill_history_store.h"
#include "database/sales/invoice_edit_store.h"
#include "models/sales/bill_figures.h"
#include "pages/billing/bill_details_page.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/button_roles.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

// The calendar accepts no day outside these bounds, and pickerStartDate() clamps to the same pair,
// so change them together.
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2100, 1, 1);
constexpr int kProductChoices = 50;

// The fallback applies only when the key is missing or its value is null. A stored 0 is kept as
// text and not replaced, which matters for rates and GST percentages.
QString textOf(const QVariantMap &row, const char *key, const QString &fallback)
{
    const QVariant value = row.value(QString::fromLatin1(key));
    return value.isValid() && !value.isNull() ? Lenient::toText(value) : fallback;
}

// Only a plain whole number counts. " 3 " gives 3, while "2.5", "abc" and an empty field all give
// 0, so an unreadable quantity reaches the store as 0.
qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// Qt can parse "inf" and "nan" as doubles, hence the finite check. Callers here pass -1 as the
// fallback, so an unreadable rate stays distinct from a typed 0: "12.50" gives 12.5, "0" gives 0
// and "" gives -1.
double decimalOr(const QString &text, double fallback)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    return label;
}

// The object name is set to the same string that is handed to cardStyle(), so anyone renaming the
// frame must also rebuild its style, as lineCard() does.
QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("editor-card"));
    frame->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("editor-card")));
    return frame;
}

} // namespace

// Widgets are built first and filled last. The page is held by reference and must outlive the
// dialog, because nearly every method reads the bill from it again.
InvoiceEditorDialog::InvoiceEditorDialog(SessionContext &session, Database &database, BillDetailsPage &page,
                                         QWidget *parent)
    : QDialog(parent), m_session(session), m_database(database), m_page(page)
{
    setObjectName(QStringLiteral("invoice-editor-dialog"));
    const QVariantMap &bill = page.bill();
    setWindowTitle(QStringLiteral("Edit Invoice ") + RowValue::text(bill, QStringLiteral("bill_number")));
    const std::optional<QDateTime> stored = AppDate::parse(bill.value(QStringLiteral("bill_date")));
    // A bill whose date is missing or cannot be parsed starts from the current moment. Nothing is
    // written until SAVE DATE is pressed.
    m_invoiceDate = stored ? *stored : QDateTime::currentDateTime();

    auto *outer = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(MaterialIcons::label(QStringLiteral("receipt_long"), ThemePalette::color(ThemeColor::Primary),
                                             24, QString(), this));
    auto *title = new QLabel(windowTitle(), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    titleRow->addWidget(title, 1);
    outer->addLayout(titleRow);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    m_heading = heading(QString(), content);
    layout->addWidget(m_heading);
    auto *dateRow = new QHBoxLayout;
    m_dateButton = new QPushButton(content);
    MaterialIcons::setButtonIcon(m_dateButton, QStringLiteral("calendar_today"),
                                 ThemePalette::color(ThemeColor::Primary), QString());
    // The picker lives on the stack and exec() blocks until it closes, so the calendar can still
    // be read afterwards. Accepting only changes the date held in the dialog and shown on the
    // button; the bill keeps its old date until saveDate() runs.
    connect(m_dateButton, &QPushButton::clicked, this, [this] {
        QDialog picker(this);
        picker.setWindowTitle(QStringLiteral("Invoice Date"));
        auto *calendar = new QCalendarWidget(&picker);
        calendar->setDateRange(kFirstDay, kLastDay);
        calendar->setSelectedDate(pickerStartDate());
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &picker);
        auto *pickerLayout = new QVBoxLayout(&picker);
        pickerLayout->addWidget(calendar);
        pickerLayout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, &picker, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &picker, &QDialog::reject);
        // Double-clicking a day or pressing Enter on it accepts at once, without the OK button.
        connect(calendar, &QCalendarWidget::activated, &picker, &QDialog::accept);
        if (picker.exec() == QDialog::Accepted)
            setInvoiceDate(calendar->selectedDate().startOfDay());
    });
    auto *saveDateButton = new QPushButton(QStringLiteral("SAVE DATE"), content);
    connect(saveDateButton, &QPushButton::clicked, this, [this] { saveDate(); });
    dateRow->addWidget(m_dateButton);
    dateRow->addWidget(saveDateButton);
    dateRow->addStretch();
    layout->addLayout(dateRow);
    // Widgets put in m_actions are the ones setBusy() turns off during a save. A new button that
    // writes to the bill belongs here too.
    m_actions << m_dateButton << saveDateButton;

    m_linesHost = new QWidget(content);
    auto *linesLayout = new QVBoxLayout(m_linesHost);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading(QStringLiteral("Product / Spare Parts"), content));
    auto *productHost = new QWidget(content);
    m_productLines = new QVBoxLayout(productHost);
    m_productLines->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(productHost);
    layout->addWidget(buildAddPart());
    layout->addWidget(heading(QStringLiteral("Labour / Service"), content));
    auto *labourHost = new QWidget(content);
    m_labourLines = new QVBoxLayout(labourHost);
    m_labourLines->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(labourHost);
    layout->addWidget(buildAddLabour());
    layout->addWidget(buildAdvance());

    auto *summary = new QHBoxLayout;
    // The loop variable is a reference to the array's pointer, so each new label is stored in
    // m_summary itself. The positions are fixed: billReloaded() writes subtotal, GST, grand total
    // and balance into 0 to 3.
    for (QLabel *&label : m_summary) {
        label = new QLabel(content);
        summary->addWidget(label);
    }
    ThemePalette::applyFont(m_summary[2], ThemeFont::CardHeading, true);
    layout->addLayout(summary);
    layout->addStretch();

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto *done = new QPushButton(QStringLiteral("DONE"), this);
    ButtonRoles::set(done, ButtonRole::Primary);
    // Closing saves nothing by itself: text typed but not sent with its own save button is dropped
    // with the dialog. The busy check keeps the dialog from closing in the middle of a save.
    connect(done, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            accept();
    });
    m_actions << done;
    outer->addWidget(done, 0, Qt::AlignRight);
    resize(1000, 650);

    for (const QVariantMap &line : page.items())
        buffer(RowValue::integer(line, QStringLiteral("id")));
    // These calls need the finished widgets: setInvoiceDate() writes to the date button,
    // refreshProducts() reads the search box, and billReloaded() fills the heading, summary and
    // line layouts.
    setInvoiceDate(m_invoiceDate);
    refreshProducts();
    billReloaded();
}

// Read from the page on each call rather than kept, so it follows whatever bill the page holds at
// that moment.
qint64 InvoiceEditorDialog::billId() const
{
    return Lenient::toInt(m_page.bill().value(QStringLiteral("id")));
}

// Only the exact text "GST" counts. "Non-GST", a missing type or another spelling all make the
// dialog hide its GST fields and send a rate of 0.
bool InvoiceEditorDialog::isGstBill() const
{
    return RowValue::text(m_page.bill(), QStringLiteral("bill_type")) == QLatin1String("GST");
}

InvoiceEditorDialog::LineBuffer *InvoiceEditorDialog::buffer(qint64 lineId)
{
    if (!m_buffers.contains(lineId)) {
        for (const QVariantMap &line : m_page.items()) {
            if (RowValue::integer(line, QStringLiteral("id")) != lineId)
                continue;
            m_buffers.insert(lineId,
                             LineBuffer{textOf(line, "product_name", QString()),
                                        textOf(line, "quantity", QStringLiteral("1")),
                                        textOf(line, "rate", QStringLiteral("0")), textOf(line, "hsn_code", QString()),
                                        textOf(line, "gst_percentage", QStringLiteral("0"))});
        }
    }
    auto found = m_buffers.find(lineId);
    return found == m_buffers.end() ? nullptr : &found.value();
}

// A calendar cannot select a day outside its range, so the bill's date is clamped first:
// 2019-05-04 opens on 2020-01-01, and a day in 2150 opens on 2100-01-01. An invalid date opens on
// the first day. The bill's own date is left unchanged.
QDate InvoiceEditorDialog::pickerStartDate() const
{
    const QDate day = m_invoiceDate.date();
    if (!day.isValid() || day < kFirstDay)
        return kFirstDay;
    return day > kLastDay ? kLastDay : day;
}

void InvoiceEditorDialog::setInvoiceDate(const QDateTime &date)
{
    m_invoiceDate = date;
    m_dateButton->setText(QStringLiteral("Invoice Date: ") + AppDate::format(QVariant(date)));
}

// Lays out the search row and the entry fields, and files each field in m_partFields under its
// label. Those labels are the keys that chooseProduct(), addPart() and partField() use, so
// changing a caption means changing the look-ups as well.
QWidget *InvoiceEditorDialog::buildAddPart()
{
    QFrame *frame = card(this);
    auto *layout = new QGridLayout(frame);
    layout->addWidget(heading(QStringLiteral("Add Product / Spare Part"), frame), 0, 0, 1, 6);
    m_productSearch = new QLineEdit(frame);
    m_productSearch->setPlaceholderText(QStringLiteral("Search product"));
    m_productChoice = new QComboBox(frame);
    m_productChoice->setObjectName(QStringLiteral("inventory-product"));
    m_productChoice->setToolTip(QStringLiteral("Inventory Product"));
    m_productChoice->setMinimumWidth(280);
    layout->addWidget(new QLabel(QStringLiteral("Inventory Product"), frame), 1, 0);
    layout->addWidget(m_productSearch, 1, 1, 1, 2);
    layout->addWidget(m_productChoice, 1, 3, 1, 3);
    // textEdited fires for typing only, not for setText(), so filling the box from code does not
    // run a search.
    connect(m_productSearch, &QLineEdit::textEdited, this, [this] { refreshProducts(); });
    // activated fires only when the user picks an entry. The setCurrentIndex() calls in
    // refreshProducts() and chooseProduct() therefore do not come back here and overwrite a rate
    // that was typed by hand. The product is read again by id, so the fields are filled from its
    // present record and not from the list text.
    connect(m_productChoice, &QComboBox::activated, this, [this](int index) {
        const qint64 id = m_productChoice->itemData(index).toLongLong();
        if (const std::optional<Product> product = ProductSearchStore(m_database).productById(id))
            chooseProduct(*product);
    });
    int column = 0;
    for (const QString &label :
         {QStringLiteral("Qty"), QStringLiteral("Rate"), QStringLiteral("HSN"), QStringLiteral("GST %")}) {
        auto *field = new QLineEdit(frame);
        field->setPlaceholderText(label == QLatin1String("Rate") ? QStringLiteral("0.00") : label);
        field->setToolTip(label);
        m_partFields.insert(label, field);
        auto *caption = new QLabel(label, frame);
        layout->addWidget(caption, 2, column);
        layout->addWidget(field, 3, column);
        // Field and caption are both listed, so billReloaded() can show or hide the pair together.
        if (label == QLatin1String("GST %"))
            m_gstOnly << field << caption;
        ++column;
    }
    m_partFields.value(QStringLiteral("Qty"))->setText(QStringLiteral("1"));
    m_partFields.value(QStringLiteral("Rate"))->setText(QStringLiteral("0"));
    m_partFields.value(QStringLiteral("GST %"))->setText(QStringLiteral("0"));
    new DefaultNumberFocus(m_partFields.value(QStringLiteral("Qty")), 1, true);
    new DefaultNumberFocus(m_partFields.value(QStringLiteral("Rate")), 0, true);
    auto *add = new QPushButton(QStringLiteral("ADD PART"), frame);
    connect(add, &QPushButton::clicked, this, [this] { addPart(); });
    // After the loop, column is one past the last field: four fields fill columns 0 to 3 and the
    // button goes into 4.
    layout->addWidget(add, 3, column);
    m_actions << add;
    return frame;
}

// Works like buildAddPart(), but the description is typed and no product is involved. The labels
// again serve as the keys of m_labourFields.
QWidget *InvoiceEditorDialog::buildAddLabour()
{
    QFrame *frame = card(this);
    auto *layout = new QGridLayout(frame);
    layout->addWidget(heading(QStringLiteral("Add Labour"), frame), 0, 0, 1, 6);
    int column = 0;
    for (const QString &label : {QStringLiteral("Labour Details"), QStringLiteral("Qty"), QStringLiteral("Rate"),
                                 QStringLiteral("HSN"), QStringLiteral("GST %")}) {
        auto *field = new QLineEdit(frame);
        field->setToolTip(label);
        m_labourFields.insert(label, field);
        auto *caption = new QLabel(label, frame);
        layout->addWidget(caption, 1, column);
        layout->addWidget(field, 2, column);
        if (label == QLatin1String("GST %"))
            m_gstOnly << field << caption;
        ++column;
    }
    m_labourFields.value(QStringLiteral("Qty"))->setText(QStringLiteral("1"));
    m_labourFields.value(QStringLiteral("Rate"))->setText(QStringLiteral("0"));
    m_labourFields.value(QStringLiteral("GST %"))->setText(QStringLiteral("0"));
    new DefaultNumberFocus(m_labourFields.value(QStringLiteral("Qty")), 1, true);
    new DefaultNumberFocus(m_labourFields.value(QStringLiteral("Rate")), 0, true);
    auto *add = new QPushButton(QStringLiteral("ADD LABOUR"), frame);
    connect(add, &QPushButton::clicked, this, [this] { addLabour(); });
    layout->addWidget(add, 2, column);
    m_actions << add;
    return frame;
}

// The fields are filled once, while the dialog is being built. billReloaded() does not touch them,
// so what is typed here stays through saves made in other sections.
QWidget *InvoiceEditorDialog::buildAdvance()
{
    QFrame *frame = card(this);
    auto *layout = new QGridLayout(frame);
    layout->addWidget(heading(QStringLiteral("Advance / Payment"), frame), 0, 0, 1, 4);
    const QVariantMap &bill = m_page.bill();
    // The order must match the labels in the loop below, since one column index walks through
    // both. A bill without a payment mode starts as "Cash".
    const QString values[] = {textOf(bill, "advance_paid", QStringLiteral("0")),
                              textOf(bill, "payment_mode", QStringLiteral("Cash")),
                              BillHistoryStore(m_database).firstReceiptReference(billId())};
    int column = 0;
    for (const QString &label :
         {QStringLiteral("Received Advance"), QStringLiteral("Payment Mode"), QStringLiteral("Reference")}) {
        auto *field = new QLineEdit(values[column], frame);
        field->setToolTip(label);
        m_advanceFields.insert(label, field);
        layout->addWidget(new QLabel(label, frame), 1, column);
        layout->addWidget(field, 2, column);
        ++column;
    }
    m_advanceFields.value(QStringLiteral("Received Advance"))->setPlaceholderText(QStringLiteral("0.00"));
    new DefaultNumberFocus(m_advanceFields.value(QStringLiteral("Received Advance")), 0, true);
    auto *save = new QPushButton(QStringLiteral("SAVE ADVANCE"), frame);
    connect(save, &QPushButton::clicked, this, [this] { saveAdvance(); });
    layout->addWidget(save, 2, column);
    m_actions << save;
    return frame;
}

// Redraws whatever depends on the stored bill: heading, GST fields, totals and line cards. Call it
// after the page has reloaded; before that it would show the old figures again.
void InvoiceEditorDialog::billReloaded()
{
    const QVariantMap &bill = m_page.bill();
    m_heading->setText((isGstBill() ? QStringLiteral("GST Invoice") : QStringLiteral("Bill (No GST)")) +
                       QStringLiteral("  •  ") + RowValue::text(bill, QStringLiteral("customer_name")));
    for (QWidget *widget : m_gstOnly)
        widget->setVisible(isGstBill());
    const auto money = [&](const char *key) {
        return BillFigures::shown(Lenient::toDouble(bill.value(QString::fromLatin1(key))));
    };
    m_summary[0]->setText(QStringLiteral("Subtotal: ") + money("subtotal"));
    m_summary[1]->setText(QStringLiteral("GST: ") + money("gst_total"));
    m_summary[2]->setText(QStringLiteral("Grand Total: ") + money("grand_total"));
    m_summary[3]->setText(QStringLiteral("Balance: ") + money("balance_amount"));
    rebuildLines();
}

// Discards the cards and builds them anew from the page's rows. Typed text survives because the
// new cards read it from the line buffers.
void InvoiceEditorDialog::rebuildLines()
{
    for (QVBoxLayout *host : {m_productLines, m_labourLines}) {
        while (QLayoutItem *item = host->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // The card and its children must leave m_actions before they are deleted, or the
                // next setBusy() would call into destroyed widgets.
                m_actions.removeAll(widget);
                // Gone from view and from name look-ups now; deleted once
                // the click that may have led here has returned.
                for (QWidget *child : widget->findChildren<QWidget *>()) {
                    m_actions.removeAll(child);
                    // Until the deferred deletion runs, the old card exists beside its
                    // replacement. Clearing the names makes lineField() and lineAction() find the
                    // new widgets and not the old ones.
                    child->setObjectName(QString());
                }
                widget->setObjectName(QString());
                widget->hide();
                widget->deleteLater();
            }
            // takeAt() hands the layout item to the caller, and deleting the item does not delete
            // the widget it held.
            delete item;
        }
    }
    m_productLineIds.clear();
    m_labourLineIds.clear();
    for (const QVariantMap &line : m_page.items()) {
        const qint64 id = RowValue::integer(line, QStringLiteral("id"));
        // A line with a product_id above 0 is a product line; a missing, null or 0 id puts it
        // under labour. lineCard() applies the same test for its heading.
        const bool product = Lenient::toInt(line.value(QStringLiteral("product_id"))) > 0;
        (product ? m_productLines : m_labourLines)->addWidget(lineCard(line));
        (product ? m_productLineIds : m_labourLineIds).append(id);
    }
    // New buttons start enabled. When the rebuild happens inside save(), this turns them off until
    // save() has finished.
    setBusy(m_busy);
}

QWidget *InvoiceEditorDialog::lineCard(const QVariantMap &line)
{
    const qint64 id = RowValue::integer(line, QStringLiteral("id"));
    LineBuffer *lineBuffer = buffer(id);
    QFrame *frame = card(this);
    frame->setObjectName(QStringLiteral("edit-line-%1").arg(id));
    frame->setStyleSheet(ThemePalette::cardStyle(frame->objectName()));
    auto *layout = new QGridLayout(frame);
    const bool product = Lenient::toInt(line.value(QStringLiteral("product_id"))) > 0;
    layout->addWidget(heading(product ? QStringLiteral("Product / Part") : QStringLiteral("Labour"), frame), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Current total: ") +
                                     BillFigures::shown(Lenient::toDouble(line.value(QStringLiteral("total")))),
                                 frame),
                      0, 1, 1, 3);
    struct Field {
        const char *key;
        const char *label;
        // A pointer to a member lets one loop both read and write the right text of a LineBuffer.
        QString LineBuffer::*value;
    };
    const Field fields[] = {{"name-", "Product / Labour Details", &LineBuffer::name},
                            {"qty-", "Qty", &LineBuffer::qty},
                            {"rate-", "Rate", &LineBuffer::rate},
                            {"hsn-", "HSN", &LineBuffer::hsn},
                            {"gst-", "GST %", &LineBuffer::gst}};
    int column = 0;
    for (const Field &field : fields) {
        // Skipping the field leaves no gap, because column advances only for fields that are
        // added. The two buttons land in columns 4 and 5 without GST, and in 5 and 6 with it.
        if (QLatin1String(field.key) == QLatin1String("gst-") && !isGstBill())
            continue;
        auto *edit = new QLineEdit(lineBuffer ? lineBuffer->*(field.value) : QString(), frame);
        edit->setObjectName(QString::fromLatin1(field.key) + QString::number(id));
        edit->setToolTip(QString::fromLatin1(field.label));
        if (QLatin1String(field.key) == QLatin1String("rate-"))
            edit->setPlaceholderText(QStringLiteral("0.00"));
        // Each keystroke goes straight into the buffer, which is what saveLine() reads. The buffer
        // is looked up by id every time, so no pointer into m_buffers is held between events.
        connect(edit, &QLineEdit::textChanged, this, [this, id, member = field.value](const QString &text) {
            if (LineBuffer *target = buffer(id))
                target->*member = text;
        });
        layout->addWidget(new QLabel(QString::fromLatin1(field.label), frame), 1, column);
        layout->addWidget(edit, 2, column);
        ++column;
    }
    auto *saveButton = new QToolButton(frame);
    saveButton->setToolTip(QStringLiteral("Save this line"));
    saveButton->setIcon(MaterialIcons::icon(QStringLiteral("check"), ThemePalette::color(ThemeColor::Success)));
    connect(saveButton, &QToolButton::clicked, this, [this, id] { saveLine(id); });
    auto *remove = new QToolButton(frame);
    remove->setToolTip(QStringLiteral("Remove this line"));
    remove->setIcon(MaterialIcons::icon(QStringLiteral("delete"), ThemePalette::color(ThemeColor::Error)));
    // The row is captured by value because the page's list may change during the removal. The
    // guard covers the dialog being destroyed while the page does its work; only a surviving
    // dialog is redrawn.
    connect(remove, &QToolButton::clicked, this, [this, line] {
        QPointer<InvoiceEditorDialog> self = this;
        m_page.removeInvoiceLine(line);
        if (self)
            billReloaded();
    });
    layout->addWidget(saveButton, 2, column);
    layout->addWidget(remove, 2, column + 1);
    m_actions << saveButton << remove;
    return frame;
}

// Refills the list from the search text and then restores the selection. The choice itself is kept
// in m_product, so a search that does not return that product leaves the box without a selection
// but does not forget the product.
void InvoiceEditorDialog::refreshProducts()
{
    const QList<Product> products =
        ProductSearchStore(m_database).pickerMatches(m_productSearch->text(), 0, kProductChoices);
    const qint64 selected = m_product && m_product->id ? *m_product->id : 0;
    m_productChoice->clear();
    for (const Product &product : products)
        m_productChoice->addItem(product.name + QStringLiteral("  •  Stock ") + QString::number(product.stock),
                                 product.id.value_or(0));
    // Index -1 means no entry is selected. findData() also returns it when the chosen id is not
    // among the results.
    m_productChoice->setCurrentIndex(selected > 0 ? m_productChoice->findData(selected) : -1);
}

// Makes the product the one addPart() will use and copies its sale price, HSN and GST percentage
// into the fields, replacing what was there. The quantity is left alone. If the product is not in
// the current list, the box keeps its selection.
void InvoiceEditorDialog::chooseProduct(const Product &product)
{
    m_product = product;
    m_partFields.value(QStringLiteral("Rate"))->setText(QString::number(product.salePrice));
    m_partFields.value(QStringLiteral("HSN"))->setText(product.hsnCode);
    m_partFields.value(QStringLiteral("GST %"))->setText(QString::number(product.gstPercentage));
    const int index = m_productChoice->findData(product.id.value_or(0));
    if (index >= 0)
        m_productChoice->setCurrentIndex(index);
}

void InvoiceEditorDialog::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *widget : std::as_const(m_actions))
        widget->setEnabled(!busy);
}

// The common path for writes: block the buttons, run the change, reload the page, redraw and
// report. A call made while another is running is dropped without a message. If something throws,
// the redraw is skipped, the typed text stays in place and the error is shown.
void InvoiceEditorDialog::save(const std::function<void()> &change, const QString &successMessage)
{
    if (m_busy)
        return;
    // The change or the reload may end with the dialog destroyed, so self is checked before any
    // member is used again, on the failure path as well.
    QPointer<InvoiceEditorDialog> self = this;
    setBusy(true);
    try {
        change();
        m_page.reloadBill();
        if (!self)
            return;
        // The redraw comes after reloadBill() because it reads the page's copy. refreshProducts()
        // follows so that the stock counts in the list are read again after the change.
        billReloaded();
        refreshProducts();
        setBusy(false);
        SnackBar::showSuccess(this, successMessage);
    } catch (const std::exception &error) {
        if (!self)
            return;
        setBusy(false);
        SnackBar::showMessage(this, ScreenFailure::text(QStringLiteral("Could not save invoice: "), error));
    }
}

// Only the calendar day is sent; the time held in m_invoiceDate is left out.
void InvoiceEditorDialog::saveDate()
{
    const QDate day = m_invoiceDate.date();
    save(
        [this, day] {
            InvoiceEditStore(m_database, m_session.actor(), &m_session.customerLedgerSync()).editDate(billId(), day);
        },
        QStringLiteral("Invoice date saved."));
}

// The buffer is copied before the change starts, so the values sent are those present at the
// click. An id without a buffer gives empty texts, which become quantity 0 and rate -1.
void InvoiceEditorDialog::saveLine(qint64 lineId)
{
    const LineBuffer line = buffer(lineId) ? *buffer(lineId) : LineBuffer{};
    // Without GST the rate is 0 whatever the buffer holds, as the field is not shown. With GST,
    // unreadable text becomes -1, so it is not mistaken for a 0% line.
    const double gst = isGstBill() ? decimalOr(line.gst, -1) : 0.0;
    save(
        [this, lineId, line, gst] {
            InvoiceEditStore(m_database, m_session.actor(), &m_session.customerLedgerSync())
                .editItem(billId(), lineId, line.name, line.hsn, wholeNumber(line.qty), decimalOr(line.rate, -1), gst);
        },
        QStringLiteral("Invoice line saved."));
}

// The line takes its name from the chosen product, but HSN, rate and GST come from the fields, so
// the user can override them for this bill.
void InvoiceEditorDialog::addPart()
{
    const std::optional<Product> product = m_product;
    const QString hsn = m_partFields.value(QStringLiteral("HSN"))->text();
    const qint64 quantity = wholeNumber(m_partFields.value(QStringLiteral("Qty"))->text());
    const double rate = decimalOr(m_partFields.value(QStringLiteral("Rate"))->text(), -1);
    const double gst = isGstBill() ? decimalOr(m_partFields.value(QStringLiteral("GST %"))->text(), -1) : 0.0;
    save(
        [this, product, hsn, quantity, rate, gst] {
            // Thrown inside the change so that a missing choice is reported by save() in the same
            // way as a failure in the store.
            if (!product || !product->id)
                throw StateError(QStringLiteral("Select a product."));
            InvoiceEditStore(m_database, m_session.actor(), &m_session.customerLedgerSync())
                .addItem(billId(), product->name, hsn, quantity, rate, gst, product->id);
        },
        QStringLiteral("Spare part added."));
}

// No product id is passed to addItem(), unlike in addPart(). Lines without one are listed under
// labour by rebuildLines().
void InvoiceEditorDialog::addLabour()
{
    const QString name = m_labourFields.value(QStringLiteral("Labour Details"))->text();
    const QString hsn = m_labourFields.value(QStringLiteral("HSN"))->text();
    const qint64 quantity = wholeNumber(m_labourFields.value(QStringLiteral("Qty"))->text());
    const double rate = decimalOr(m_labourFields.value(QStringLiteral("Rate"))->text(), -1);
    const double gst = isGstBill() ? decimalOr(m_labourFields.value(QStringLiteral("GST %"))->text(), -1) : 0.0;
    save(
        [this, name, hsn, quantity, rate, gst] {
            InvoiceEditStore(m_database, m_session.actor(), &m_session.customerLedgerSync())
                .addItem(billId(), name, hsn, quantity, rate, gst);
        },
        QStringLiteral("Labour added."));
}

// All three fields are sent together, so saving a new amount also sends the mode and reference as
// they stand. An amount that cannot be read goes out as -1.
void InvoiceEditorDialog::saveAdvance()
{
    const double amount = decimalOr(m_advanceFields.value(QStringLiteral("Received Advance"))->text(), -1);
    const QString mode = m_advanceFields.value(QStringLiteral("Payment Mode"))->text();
    const QString reference = m_advanceFields.value(QStringLiteral("Reference"))->text();
    save(
        [this, amount, mode, reference] {
            InvoiceEditStore(m_database, m_session.actor(), &m_session.customerLedgerSync())
                .editAdvance(billId(), amount, mode, reference);
        },
        QStringLiteral("Advance saved."));
}

QLineEdit *InvoiceEditorDialog::lineField(qint64 lineId, const QString &field) const
{
    return findChild<QLineEdit *>(field + QString::number(lineId));
}

// Buttons are told apart by tooltip, so "Save this line" and "Remove this line" act as keys and
// must match exactly.
QToolButton *InvoiceEditorDialog::lineAction(qint64 lineId, const QString &toolTip) const
{
    auto *frame = findChild<QFrame *>(QStringLiteral("edit-line-%1").arg(lineId));
    if (!frame)
        return nullptr;
    for (QToolButton *button : frame->findChildren<QToolButton *>())
        if (button->toolTip() == toolTip)
            return button;
    return nullptr;
}

// A label that was never inserted gives null, and case and spacing count: "GST %" is found, "GST%"
// is not.
QLineEdit *InvoiceEditorDialog::partField(const QString &label) const
{
    return m_partFields.value(label);
}

QLineEdit *InvoiceEditorDialog::labourField(const QString &label) const
{
    return m_labourFields.value(label);
}

QLineEdit *InvoiceEditorDialog::advanceField(const QString &label) const
{
    return m_advanceFields.value(label);
}

// Matches the full visible text, such as "ADD PART", and returns the first hit or null. The save
// and remove buttons on line cards are QToolButtons, so they are not found here.
QPushButton *InvoiceEditorDialog::actionButton(const QString &text) const
{
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// The texts come in display order, each with its caption in front: subtotal, GST, grand total,
// balance.
QStringList InvoiceEditorDialog::summaryTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_summary)
        texts << label->text();
    return texts;
}

} // namespace erp

#include "moc_invoice_editor_dialog.cpp"
