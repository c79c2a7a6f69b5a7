/*
 * Lets a name and mobile be typed freely or filled from a stored customer, and tells the owner
 * about each change through one callback. Typing a name runs search(), which drops the current
 * selection and lists suggestions; clicking one runs pick(), which fills both fields. Editing
 * either field by hand afterwards ends the selection, so m_selected holds a customer only while
 * the fields still show what was picked. m_picking separates the two kinds of change, because
 * setText() raises the same signal as typing.
 */
#include "pages/developer/dev_customer_picker.h"

#include "database/esavai/internal_customer_store.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QResizeEvent>
#include <QSignalBlocker>

namespace erp {

DevCustomerPicker::DevCustomerPicker(Database &database, OnChanged onChanged, QWidget *parent)
    : QWidget(parent), m_database(database), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("dev-customer-picker"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fields = new QBoxLayout(QBoxLayout::LeftToRight);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("dev-customer-name"));
    m_name->setPlaceholderText(QStringLiteral("Customer Name - Type first 2 letters"));
    m_mobile = new QLineEdit(this);
    m_mobile->setObjectName(QStringLiteral("dev-customer-mobile"));
    m_mobile->setPlaceholderText(QStringLiteral("Mobile Number"));
    m_mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_fields->addWidget(m_name, 1);
    m_fields->addWidget(m_mobile, 1);
    layout->addLayout(m_fields);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("dev-customer-suggestions"));
    m_list->setMaximumHeight(kSuggestionsHeight);
    m_list->hide();
    layout->addWidget(m_list);
    m_note = new QLabel(QStringLiteral("Existing Customer Master record selected"), this);
    m_note->setObjectName(QStringLiteral("dev-customer-selected"));
    m_note->setStyleSheet(ThemePalette::textStyle(ThemeColor::Success));
    m_note->hide();
    layout->addWidget(m_note);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_picking)
            search(text);
    });
    connect(m_mobile, &QLineEdit::textChanged, this, [this] {
        if (m_picking)
            return;
        // A mobile edited by hand no longer belongs to the picked customer, so the selection goes
        // while the typed text is kept and reported.
        m_selected.reset();
        report();
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        // Rows of the list and entries of m_suggestions share one index, so both must be refilled
        // or cleared together.
        if (row >= 0 && row < m_suggestions.size())
            pick(m_suggestions.at(row));
    });
}

bool DevCustomerPicker::isStacked() const
{
    return m_fields->direction() == QBoxLayout::TopToBottom;
}

QStringList DevCustomerPicker::suggestionNames() const
{
    QStringList names;
    for (const Customer &customer : m_suggestions)
        names << customer.name;
    return names;
}

void DevCustomerPicker::search(const QString &text)
{
    m_selected.reset();
    // Reported before the query, so the owner learns that the selection is gone even when loading
    // suggestions fails.
    report();
    try {
        m_suggestions = InternalCustomerStore(m_database).customerSuggestions(text);
    } catch (const std::exception &error) {
        m_suggestions.clear();
        ScreenFailure::show(this, QStringLiteral("Could not load customers: "), error);
    }
    m_list->clear();
    for (const Customer &customer : std::as_const(m_suggestions))
        m_list->addItem(customer.name + QLatin1Char('\n') + customer.mobile);
    m_list->setVisible(!m_suggestions.isEmpty());
}

void DevCustomerPicker::pick(const Customer &customer)
{
    // The argument may be an element of m_suggestions, as it is on a click, so it must be copied
    // and read before that list is cleared below.
    m_selected = customer;
    {
        // Filling the fields is the pick itself, not a new edit.
        m_picking = true;
        m_name->setText(customer.name);
        m_mobile->setText(customer.mobile);
        m_picking = false;
    }
    m_suggestions.clear();
    m_list->clear();
    m_list->hide();
    report();
}

void DevCustomerPicker::report()
{
    m_note->setVisible(m_selected.has_value());
    // Without a selection the callback still gets the typed name and mobile, with an empty
    // customer.
    if (m_onChanged)
        m_onChanged(m_selected, m_name->text(), m_mobile->text());
}

void DevCustomerPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of 650 keeps the fields side by side; 649 stacks them.
    m_fields->setDirection(event->size().width() >= kSideBySideWidth ? QBoxLayout::LeftToRight
                                                                     : QBoxLayout::TopToBottom);
}

} // namespace erp

#include "moc_dev_customer_picker.cpp"
