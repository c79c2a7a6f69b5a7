/*
 * Lists licence records as cards under an expiry filter and creates or edits one in a modal
 * dialog. Data runs one way: load reads the store into m_rows, showCards copies the rows that pass
 * the filter into m_shown, and the card list builds its cards from a copy of those. A filter
 * change only repeats showCards, while a successful save goes back through load. Status and filter
 * matches are worked out against the current day at each call, not stored in the rows.
 */
#include "pages/developer/developer_licenses_panel.h"

#include "database/developer/developer_license_store.h"
#include "database/developer/developer_product_store.h"
#include "models/developer/developer_license_rules.h"
#include "utils/iso_date.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

// Outer limits handed to the date pickers; the end and expiry pickers replace the lower one with
// the start or activation day.
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2200, 1, 1);

QString dayText(const std::optional<QDate> &day)
{
    return day ? day->toString(Qt::ISODate) : QString();
}

// A value that does not parse as a date and time yields the fallback, so callers always get a
// moment to work with.
QDateTime readMoment(const QVariantMap &record, const QString &key, const QDateTime &fallback)
{
    return IsoDate::parseDateTime(record.value(key)).value_or(fallback);
}

} // namespace

DeveloperLicensesPanel::DeveloperLicensesPanel(Database &database, QWidget *parent)
    : QWidget(parent), m_database(database)
{
    setObjectName(QStringLiteral("developer-licenses-panel"));
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("ADD LICENSE"), this);
    add->setObjectName(QStringLiteral("dev-add-license"));
    FilledButton::apply(add, ThemeColor::Primary, QStringLiteral("add"));
    connect(add, &QPushButton::clicked, this, [this] { addLicense(); });
    tools->addWidget(add);
    m_filterBox = new QComboBox(this);
    m_filterBox->setObjectName(QStringLiteral("dev-license-filter"));
    m_filterBox->addItems(DeveloperLicenseRules::filters());
    // The activated signal comes only from the user, and also when the current entry is picked
    // again. That lets "Custom Date" be chosen a second time to change the range, and keeps
    // showCards from re-entering setFilter when it sets the box.
    connect(m_filterBox, &QComboBox::activated, this, [this](int index) { setFilter(m_filterBox->itemText(index)); });
    tools->addWidget(m_filterBox);
    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("dev-license-range"));
    m_range->hide();
    tools->addWidget(m_range);
    tools->addStretch();
    layout->addLayout(tools);
    m_cards = new DeveloperCardList(QStringLiteral("devLicenses"),
                                    QStringLiteral("No licenses for this expiry filter."), this);
    layout->addWidget(m_cards, 1);
    // Has to come last, since load ends in showCards, which uses the filter box, the range label
    // and the card list.
    load();
}

QString DeveloperLicensesPanel::computedStatus(const QVariantMap &record) const
{
    return DeveloperLicenseRules::computedStatus(record, QDate::currentDate());
}

// The custom bounds are passed whatever the filter is; both are empty until a range has been
// picked in full.
bool DeveloperLicensesPanel::matches(const QVariantMap &record) const
{
    return DeveloperLicenseRules::matches(record, m_filter, QDate::currentDate(), m_customStart, m_customEnd);
}

// The index counts the filtered cards in m_shown, not the loaded rows; one out of range gives an
// empty string.
QString DeveloperLicensesPanel::subtitle(int index) const
{
    if (index < 0 || index >= m_shown.size())
        return {};
    return subtitleOf(m_shown.at(index));
}

QString DeveloperLicensesPanel::subtitleOf(const QVariantMap &record) const
{
    const QString key = RowValue::text(record, QStringLiteral("license_key"));
    // Cutting at the first 'T' drops the time: "2025-03-01T10:00:00" shows as "2025-03-01", and a
    // text without a 'T' is shown whole.
    return QStringLiteral("License: ") + (key.isEmpty() ? QStringLiteral("(not assigned)") : key) +
           QStringLiteral("\nExpiry: ") +
           RowValue::text(record, QStringLiteral("expiry_date")).section(QLatin1Char('T'), 0, 0) +
           QStringLiteral(" • ") + computedStatus(record);
}

QString DeveloperLicensesPanel::customRangeText() const
{
    // Tests isHidden rather than isVisible, because a label that was never explicitly hidden
    // counts as invisible until its window is on screen.
    return m_range->isHidden() ? QString() : m_range->text();
}

void DeveloperLicensesPanel::load()
{
    try {
        m_rows = DeveloperLicenseStore(m_database).developerLicenses();
    } catch (const std::exception &error) {
        // The previous records stay listed.
        ScreenFailure::show(this, QStringLiteral("Could not load licenses: "), error);
    }
    showCards();
}

void DeveloperLicensesPanel::setFilter(const QString &filter)
{
    // "Custom Date" does not become the filter here; pickCustom sets it once both days are chosen.
    // An empty name means "All".
    if (filter == QLatin1String("Custom Date")) {
        pickCustom();
    } else {
        m_filter = filter.isEmpty() ? QStringLiteral("All") : filter;
        showCards();
    }
}

void DeveloperLicensesPanel::pickCustom()
{
    const QDate today = QDate::currentDate();
    const std::optional<QDate> start =
        m_datePick(this, QStringLiteral("Start date"), m_customStart.value_or(today), kFirstDay, kLastDay);
    std::optional<QDate> end;
    if (start) {
        // The end picker opens on the earlier end day, or on the start if there is none, but never
        // before the start. With a stored range of 1 to 10 March and a new start of 20 March, it
        // opens on 20 March.
        QDate current = m_customEnd.value_or(*start);
        if (current < *start)
            current = *start;
        end = m_datePick(this, QStringLiteral("End date"), current, *start, kLastDay);
    }
    // Start, end and filter change together or not at all, so cancelling either picker keeps the
    // previous range and filter.
    if (start && end) {
        m_customStart = start;
        m_customEnd = end;
        m_filter = QStringLiteral("Custom Date");
    }
    // Needed after a cancel too: the user's click has already moved the box to "Custom Date", and
    // showCards puts it back to the filter in force.
    showCards();
}

void DeveloperLicensesPanel::showCards()
{
    {
        // The box follows m_filter, not the reverse, so its change signals are held back while it
        // is brought into line.
        const QSignalBlocker blocker(m_filterBox);
        m_filterBox->setCurrentText(m_filter);
    }
    const bool custom = m_filter == QLatin1String("Custom Date");
    // Set even while hidden; without a range the text is just the arrow, which customRangeText
    // does not return because the label is hidden.
    m_range->setText(dayText(m_customStart) + QStringLiteral(" → ") + dayText(m_customEnd));
    m_range->setVisible(custom);
    m_shown.clear();
    for (const Row &record : std::as_const(m_rows)) {
        if (matches(record))
            m_shown.append(record);
    }
    // Both callbacks capture this copy by value, so the indexes they receive stay valid for their
    // own rows even after m_shown is cleared and refilled.
    const Rows shown = m_shown;
    m_cards->setCards(
        static_cast<int>(shown.size()),
        [this, shown](int index, QWidget *parent) { return buildCard(shown.at(index), parent); },
        [shown](int index) {
            return RowValue::text(shown.at(index), QStringLiteral("customer_name")) + QStringLiteral(" • ") +
                   RowValue::text(shown.at(index), QStringLiteral("product_name"));
        });
}

QWidget *DeveloperLicensesPanel::buildCard(const QVariantMap &record, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("dev-license-card"));
    auto *row = new QHBoxLayout(card);
    row->addWidget(MaterialIcons::label(QStringLiteral("vpn_key"), ThemePalette::color(ThemeColor::Primary), 24,
                                        QStringLiteral("⚿"), card));
    auto *text =
        new QLabel(RowValue::text(record, QStringLiteral("customer_name")) + QStringLiteral(" • ") +
                       RowValue::text(record, QStringLiteral("product_name")) + QLatin1Char('\n') + subtitleOf(record),
                   card);
    text->setObjectName(QStringLiteral("dev-license-text"));
    row->addWidget(text, 1);
    auto *edit = new QToolButton(card);
    edit->setObjectName(QStringLiteral("dev-license-edit"));
    MaterialIcons::setButtonIcon(edit, QStringLiteral("edit"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("✎"));
    // The button carries its own copy of the record, so a click needs no lookup by index and edits
    // the record that was on the card.
    connect(edit, &QToolButton::clicked, this, [this, record] { addLicense(record); });
    row->addWidget(edit);
    return card;
}

// Without a record the dialog creates one; with a record it edits that one. The dialog is modal
// and works on local copies, so nothing reaches the store until it is accepted.
void DeveloperLicensesPanel::addLicense(const std::optional<QVariantMap> &record)
{
    Rows products;
    try {
        // The flag is true for a new record and false for an edit, so the two cases can be offered
        // different product lists.
        products = DeveloperProductStore(m_database).developerProducts(!record.has_value());
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not load products: "), error);
        return;
    }
    // Applies to edits as well: with no product to list, the dialog does not open.
    if (products.isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Add a Developer Product first."));
        return;
    }
    // A new record reads from an empty map, so the same lines fill the fields in both cases.
    const QVariantMap values = record.value_or(QVariantMap());
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime activation = readMoment(values, QStringLiteral("activation_date"), now);
    // The fallback is 365 days, not a calendar year: from 10 January 2025 it gives 10 January
    // 2026, but from 10 January 2024, a leap year, 9 January 2025. An edited record whose date
    // does not parse gets the same fallback, and saving stores it.
    QDateTime expiry = readMoment(values, QStringLiteral("expiry_date"), now.addDays(365));

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("developer-license-dialog"));
    dialog.setWindowTitle(record ? QStringLiteral("Edit License Record") : QStringLiteral("Create License Record"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *customer = new QLineEdit(RowValue::text(values, QStringLiteral("customer_name")), &dialog);
    customer->setObjectName(QStringLiteral("dev-license-customer"));
    auto *product = new QComboBox(&dialog);
    product->setObjectName(QStringLiteral("dev-license-product"));
    for (const Row &row : std::as_const(products))
        product->addItem(RowValue::text(row, QStringLiteral("product_name")),
                         RowValue::integer(row, QStringLiteral("id")));
    const qint64 storedProduct = RowValue::integer(values, QStringLiteral("product_id"));
    // A new record starts on the first product. An edit looks up the stored id, and findData
    // returns -1 when no entry carries it.
    int productIndex = record ? product->findData(storedProduct) : 0;
    if (productIndex < 0) {
        // A record whose product is no longer listed keeps its own.
        product->addItem(RowValue::text(values, QStringLiteral("product_name")), storedProduct);
        // The added entry is the last one: after three listed products it has index 3.
        productIndex = product->count() - 1;
    }
    product->setCurrentIndex(productIndex);
    auto *key = new QLineEdit(RowValue::text(values, QStringLiteral("license_key")), &dialog);
    key->setObjectName(QStringLiteral("dev-license-key"));
    auto *activationButton = new QPushButton(activation.date().toString(Qt::ISODate), &dialog);
    activationButton->setObjectName(QStringLiteral("dev-license-activation"));
    MaterialIcons::setButtonIcon(activationButton, QStringLiteral("event"),
                                 ThemePalette::color(ThemeColor::TextSecondary), QString());
    auto *expiryButton = new QPushButton(expiry.date().toString(Qt::ISODate), &dialog);
    expiryButton->setObjectName(QStringLiteral("dev-license-expiry"));
    MaterialIcons::setButtonIcon(expiryButton, QStringLiteral("event_busy"),
                                 ThemePalette::color(ThemeColor::TextSecondary), QString());
    // Capturing the locals by reference works because exec blocks below, so they outlive every
    // click in the dialog.
    connect(activationButton, &QPushButton::clicked, &dialog, [&] {
        const std::optional<QDate> day =
            m_datePick(&dialog, QStringLiteral("Activation Date"), activation.date(), kFirstDay, kLastDay);
        if (!day)
            return;
        // Only the day is replaced: 1 March 14:30 with 5 March picked becomes 5 March 14:30.
        activation = QDateTime(*day, activation.time());
        activationButton->setText(day->toString(Qt::ISODate));
    });
    // Reads activation at the moment of the click, so the earliest day offered follows an
    // activation day changed in the same dialog.
    connect(expiryButton, &QPushButton::clicked, &dialog, [&] {
        // The picker cannot open before its first day, the activation day.
        const QDate current = std::max(expiry.date(), activation.date());
        const std::optional<QDate> day =
            m_datePick(&dialog, QStringLiteral("Expiry Date"), current, activation.date(), kLastDay);
        if (!day)
            return;
        expiry = QDateTime(*day, expiry.time());
        expiryButton->setText(day->toString(Qt::ISODate));
    });
    auto *status = new QComboBox(&dialog);
    status->setObjectName(QStringLiteral("dev-license-status"));
    status->addItems(DeveloperLicenseRules::statuses());
    // A status that is not in the list gives index -1, which is raised to 0. The first status is
    // then shown, and saved unless the user picks another.
    status->setCurrentIndex(std::max(0, static_cast<int>(DeveloperLicenseRules::statuses().indexOf(RowValue::text(
                                            values, QStringLiteral("status"), QStringLiteral("ACTIVE"))))));
    auto *notes = new QPlainTextEdit(RowValue::text(values, QStringLiteral("notes")), &dialog);
    notes->setObjectName(QStringLiteral("dev-license-notes"));
    // Room for two lines of text plus a fixed allowance of 14 pixels.
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 14);
    form->addRow(QStringLiteral("Customer Name"), customer);
    form->addRow(QStringLiteral("Software Product"), product);
    form->addRow(QStringLiteral("License Key / ID"), key);
    form->addRow(QStringLiteral("Activation Date"), activationButton);
    form->addRow(QStringLiteral("Expiry Date"), expiryButton);
    form->addRow(QStringLiteral("Status"), status);
    form->addRow(QStringLiteral("Notes"), notes);
    layout->addLayout(form);
    auto *hint = new QLabel(QStringLiteral("Future-ready license record only. This screen does not enforce software "
                                           "activation/security yet."),
                            &dialog);
    hint->setWordWrap(true);
    hint->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    ThemePalette::applyFont(hint, ThemeFont::Fine, false);
    layout->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), &dialog);
    cancel->setObjectName(QStringLiteral("dev-license-cancel"));
    auto *save = new QPushButton(QStringLiteral("SAVE LICENSE"), &dialog);
    save->setObjectName(QStringLiteral("dev-license-save"));
    FilledButton::apply(save, ThemeColor::Primary);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    dialog.resize(ThemePalette::kNoticeMaxWidth, dialog.sizeHint().height());
    // Cancelling drops the picked dates along with the fields, since both moments are locals.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The id is set only for an edit; a new licence keeps the struct's default.
    DeveloperLicenseStore::License license;
    if (record)
        license.id = RowValue::integer(values, QStringLiteral("id"));
    license.customerName = customer->text().trimmed();
    const int chosen = product->currentIndex();
    if (chosen >= 0) {
        // The id is taken over only when positive, while the name is always copied from the entry.
        // An entry kept for an unlisted product with no usable id is thus saved by name alone.
        const qint64 productId = product->itemData(chosen).toLongLong();
        if (productId > 0)
            license.productId = productId;
        license.productName = product->itemText(chosen);
    }
    license.licenseKey = key->text().trimmed();
    // The whole moments are stored, including the time of day that the buttons do not show.
    license.activationDate = Timestamp::of(activation);
    license.expiryDate = Timestamp::of(expiry);
    license.status = status->currentText().isEmpty() ? QStringLiteral("ACTIVE") : status->currentText();
    license.notes = notes->toPlainText().trimmed();
    try {
        DeveloperLicenseStore(m_database).saveDeveloperLicense(license);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save license: "), error);
        // Leaves without reloading, so the cards stay as they were before the dialog.
        return;
    }
    // Reads everything again and applies the current filter, so a record just saved appears only
    // if it matches that filter.
    load();
}

} // namespace erp

#include "moc_developer_licenses_panel.cpp"
