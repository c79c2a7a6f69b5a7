/*
 * Builds the part of the job card form that holds the serial number and the complaint checklist.
 * m_items is the checklist itself; addItem() and removeItem() change it and then have
 * refreshItems() rebuild the cards from it. The serial is not chosen here: the buttons and a click
 * in the field only emit signals, and the field changes when setSerial() is called. eventFilter()
 * watches both line edits, turning a loss of focus into addItem() and a click into a request for
 * the picker.
 */
#include "pages/services/service_job_card_checklist_section.h"

#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

// refreshItems() has to come last, since buildChecklist() creates the layout it fills. On this
// first run the list is empty, so it puts up the hint text.
ServiceJobCardChecklistSection::ServiceJobCardChecklistSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("serial-and-checklist"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    buildSerial(layout);
    buildChecklist(layout);
    refreshItems();
}

// The line edits are child widgets, deleted by the base class destructor after this body has ended
// and m_items is gone.
ServiceJobCardChecklistSection::~ServiceJobCardChecklistSection()
{
    // The entry outlives this part of the object while the widget tears down.
    if (m_entry)
        m_entry->removeEventFilter(this);
    if (m_serialField)
        m_serialField->removeEventFilter(this);
}

void ServiceJobCardChecklistSection::buildSerial(QVBoxLayout *layout)
{
    m_serialLabel = new QLabel(QStringLiteral("Serial Number"), this);
    m_serialLabel->setObjectName(QStringLiteral("serial-label"));
    m_serialField = new QLineEdit(this);
    m_serialField->setObjectName(QStringLiteral("serial-number"));
    // Read-only, so a serial cannot be typed in; the field acts as a button through the event
    // filter installed below.
    m_serialField->setReadOnly(true);
    m_serialField->setPlaceholderText(QStringLiteral("Click to select product serial / barcode"));
    m_serialField->addAction(MaterialIcons::icon(QStringLiteral("qr_code"), ThemePalette::color(ThemeColor::TextMuted)),
                             QLineEdit::LeadingPosition);
    m_serialField->installEventFilter(this);
    m_serialLabel->setBuddy(m_serialField);
    auto *row = new QHBoxLayout;
    row->addWidget(m_serialField, 1);
    m_clearSerial = new QToolButton(this);
    m_clearSerial->setObjectName(QStringLiteral("clear-serial"));
    m_clearSerial->setToolTip(QStringLiteral("Clear selected serial"));
    m_clearSerial->setIcon(MaterialIcons::icon(QStringLiteral("clear"), ThemePalette::color(ThemeColor::TextMuted)));
    m_clearSerial->setVisible(false);
    // Passes the click on as a signal and leaves m_serial alone. The choice stays until
    // setSerial() is called with no row.
    connect(m_clearSerial, &QToolButton::clicked, this, &ServiceJobCardChecklistSection::clearSerialRequested);
    auto *pick = new QToolButton(this);
    pick->setObjectName(QStringLiteral("pick-serial"));
    pick->setToolTip(QStringLiteral("Select product / serial"));
    pick->setIcon(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::Primary)));
    connect(pick, &QToolButton::clicked, this, &ServiceJobCardChecklistSection::pickSerialRequested);
    row->addWidget(m_clearSerial);
    row->addWidget(pick);
    layout->addWidget(m_serialLabel);
    layout->addLayout(row);
}

void ServiceJobCardChecklistSection::buildChecklist(QVBoxLayout *outer)
{
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("complaint-checklist"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Service Complaint Checklist"), block);
    title->setObjectName(QStringLiteral("section_checklist"));
    ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
    head->addWidget(title, 1);
    auto *add = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary)),
                                QStringLiteral("ADD"), block);
    add->setObjectName(QStringLiteral("add-checklist-item"));
    // Where a click gives the button focus, the entry loses it first and the event filter has
    // already added the text. This call then finds the entry empty and does nothing, so the item
    // is not added twice.
    connect(add, &QPushButton::clicked, this, [this] { addItem(); });
    head->addWidget(add);
    layout->addLayout(head);
    auto *entryLabel = new QLabel(QStringLiteral("Complaint / check item"), block);
    m_entry = new QLineEdit(block);
    m_entry->setObjectName(QStringLiteral("checklist-entry"));
    m_entry->setPlaceholderText(QStringLiteral("Example: Not switching on"));
    entryLabel->setBuddy(m_entry);
    // Leaving the field keeps what was typed: a complaint is never lost.
    m_entry->installEventFilter(this);
    connect(m_entry, &QLineEdit::returnPressed, this, [this] { addItem(); });
    layout->addWidget(entryLabel);
    layout->addWidget(m_entry);
    auto *help = new QLabel(QStringLiteral("Type one complaint; it saves automatically when you move away."), block);
    help->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    layout->addWidget(help);
    // The items get a container and layout of their own, so refreshItems() can empty that layout
    // without touching the title, entry or help text.
    m_itemsView = new QWidget(block);
    m_itemsView->setObjectName(QStringLiteral("checklist-items"));
    m_itemsLayout = new QVBoxLayout(m_itemsView);
    m_itemsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_itemsView);
    outer->addWidget(block);
}

// Reached from the ADD button, the Return key and the loss of focus, often two of them for one
// text. Clearing the entry after the append makes the second call harmless. Blank text is ignored,
// while a complaint equal to an earlier one is kept as a separate item.
void ServiceJobCardChecklistSection::addItem()
{
    const QString text = m_entry->text().trimmed();
    if (text.isEmpty())
        return;
    m_items.append(text);
    m_entry->clear();
    refreshItems();
}

// The index is zero-based, one less than the number on the card; one outside the list is ignored.
void ServiceJobCardChecklistSection::removeItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    refreshItems();
}

// m_serial must be set before the text, because serialText() reads it. The clear button follows
// whether a row is chosen, not whether the field has text, so a row with neither serial number nor
// barcode can still be cleared.
void ServiceJobCardChecklistSection::setSerial(const std::optional<Row> &serial)
{
    m_serial = serial;
    m_serialField->setText(serialText());
    m_clearSerial->setVisible(m_serial.has_value());
}

// A serial number of only spaces counts as missing: with barcode "890" beside it, the result is
// "890". Empty when no row is chosen or both values are blank.
QString ServiceJobCardChecklistSection::serialText() const
{
    if (!m_serial)
        return {};
    const QString number = RowValue::trimmedText(*m_serial, QStringLiteral("serial_number"));
    return number.isEmpty() ? RowValue::trimmedText(*m_serial, QStringLiteral("barcode")) : number;
}

void ServiceJobCardChecklistSection::setMobile(bool mobile)
{
    m_serialLabel->setText(mobile ? QStringLiteral("IMEI / Serial Number") : QStringLiteral("Serial Number"));
}

// Rebuilds every card instead of removing one, because each card shows its position and its button
// holds its index. After item 0 of three is removed, the old item 1 is the new item 0, and a
// button left from before would remove the wrong one.
void ServiceJobCardChecklistSection::refreshItems()
{
    // takeAt() returns null once the layout is empty, which ends the loop. It also hands over the
    // layout item, which is deleted here separately from its widget.
    while (QLayoutItem *item = m_itemsLayout->takeAt(0)) {
        // Later: the remove button being clicked may be among them.
        if (QWidget *widget = item->widget()) {
            // deleteLater() acts only once control is back in the event loop. Without hiding, the
            // old cards could still show beside the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_items.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("Add the customer complaint or checking points here."), m_itemsView);
        empty->setObjectName(QStringLiteral("checklist-empty"));
        empty->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: 10px; border-radius: 8px; }")
                                 .arg(ThemePalette::css(ThemeColor::Border), ThemePalette::css(ThemeColor::TextMuted)));
        m_itemsLayout->addWidget(empty);
        return;
    }
    for (int index = 0; index < m_items.size(); ++index) {
        auto *card = new QFrame(m_itemsView);
        card->setObjectName(QStringLiteral("checklist-item"));
        card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(ThemePalette::kSpaceSmall, 2, 2, 2);
        auto *text = new QLabel(QString::number(index + 1) + QStringLiteral(". ") + m_items.at(index), card);
        text->setObjectName(QStringLiteral("checklist-text"));
        text->setWordWrap(true);
        ThemePalette::applyFont(text, ThemeFont::CardHeading, true);
        row->addWidget(text, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("remove-checklist-item"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setAutoRaise(true);
        remove->setIcon(MaterialIcons::icon(QStringLiteral("delete"), ThemePalette::color(ThemeColor::Error)));
        connect(remove, &QToolButton::clicked, this, [this, index] { removeItem(index); });
        row->addWidget(remove);
        m_itemsLayout->addWidget(card);
    }
}

// Both events are passed on to the base class, so the line edits still handle them as usual.
// FocusOut also arrives when the window is deactivated, so switching to another window stores the
// typed text too. The queued call is tied to this object and is dropped if the section is
// destroyed before it runs.
bool ServiceJobCardChecklistSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_entry && event->type() == QEvent::FocusOut)
        addItem();
    // The picker opens after the click is done with, not inside it.
    if (watched == m_serialField && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT pickSerialRequested(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

} // namespace erp

#include "moc_service_job_card_checklist_section.cpp"
