/*
 * Builds the customer block of a document page and keeps its widgets in step with a
 * CustomerEntryController, which holds the real state. An edit by the user goes from a field into
 * the controller; when the controller emits changed(), sync() copies its texts back, sets what may
 * be edited and refreshes the list of near customers. Two list models ask the look-up for
 * customers: one by the typed name for the popup, one by the mobile for the list under the fields.
 * Picking a row in either gives the controller a chosen customer. The enabled and locked flags are
 * kept here and applied by sync() as well.
 */
#include "widgets/entry/customer_entry_fields.h"

#include "widgets/entry/document_form.h"

#include "models/customers/customer_entry_rules.h"
#include "models/customers/customer_lookup.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/suggestion_popup.h"
#include "widgets/entry/trailing_icon_delegate.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace erp {

namespace {

// Upper limit in pixels for the popup's list, handed over in buildLookups().
constexpr int kSuggestionListHeight = 240;

// The list models carry rows as maps, so customers are converted on the way in and turned back
// with Customer::fromMap() when a row is picked. The look-up's order is kept.
QList<QVariantMap> toMaps(const QList<Customer> &customers)
{
    QList<QVariantMap> rows;
    for (const Customer &customer : customers)
        rows.append(customer.toMap());
    return rows;
}

// A row without an id gives an empty text, as an invalid QVariant does.
QString idText(const QVariantMap &row)
{
    return row.value(QStringLiteral("id")).toString();
}

// Name, then mobile • city • GSTIN • ID, as the suggestion list shows it.
QString suggestionText(const QVariantMap &row)
{
    // City and GSTIN are left out when empty so no bare separator shows. A row with mobile
    // 9000000000, city Pune, no GSTIN and id 7 gets the second line "9000000000 • Pune • ID: 7".
    const Customer customer = Customer::fromMap(row);
    QStringList parts{customer.mobile};
    if (!customer.city.isEmpty())
        parts.append(customer.city);
    if (!customer.gst.isEmpty())
        parts.append(QStringLiteral("GSTIN: ") + customer.gst);
    parts.append(QStringLiteral("ID: ") + idText(row));
    return customer.name + QLatin1Char('\n') + parts.join(QStringLiteral(" • "));
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    return label;
}

QLineEdit *lineField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

// A labelled field in a column of its own, so pairs of them can stand in a row.
QWidget *labelled(const QString &label, QWidget *field, QLabel *error, QWidget *parent)
{
    // Adding the field and the error label to the box's layout makes the box their parent,
    // whatever parent they were created with. Hiding or sizing the box therefore carries all of
    // them along. A null `error` simply leaves the error line out.
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceHairline);
    layout->addWidget(fieldLabel(label, box));
    layout->addWidget(field);
    if (error)
        layout->addWidget(error);
    return box;
}

// QLineEdit::setText() moves the cursor to the end and drops the undo history. Equal text is left
// alone, or a sync() during typing in the middle of a field would throw the cursor to its end.
void setText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

// The label's hidden state carries the result: validate(), nameError() and mobileError() read it
// and not the text.
void showError(QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

} // namespace

// The order of the steps matters. layOutFields() needs every field and panel, buildLookups() needs
// the name field and the match list, wireFields() connects the popup and the models, and sync()
// uses all of them. The controller and the look-up are held as plain pointers and used without a
// null test, so both must be given and must stay alive while this widget is in use.
CustomerEntryFields::CustomerEntryFields(CustomerEntryController *controller, CustomerLookup *lookup,
                                         const QString &documentLabel, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_lookup(lookup), m_documentLabel(documentLabel)
{
    const QColor iconColour = ThemePalette::color(ThemeColor::TextSecondary);
    buildNameField(iconColour);
    buildMobileAndAddress(iconColour);
    buildMatchPanel();
    buildMoreDetails();
    layOutFields();
    buildLookups();
    wireFields();
    sync();
}

void CustomerEntryFields::buildNameField(const QColor &iconColour)
{
    m_name = lineField(QStringLiteral("customer-name"), this);
    m_name->setPlaceholderText(QStringLiteral("Type 2 letters, mobile or GSTIN to search"));
    m_name->addAction(MaterialIcons::icon(QStringLiteral("person_search"), iconColour), QLineEdit::LeadingPosition);
    m_clearAction =
        m_name->addAction(MaterialIcons::icon(QStringLiteral("close"), iconColour), QLineEdit::TrailingPosition);
    m_clearAction->setToolTip(QStringLiteral("Clear customer"));
    // The lock takes the place of the clear button: sync() shows exactly one of the two, depending
    // on m_locked.
    m_lockAction =
        m_name->addAction(MaterialIcons::icon(QStringLiteral("lock"), iconColour), QLineEdit::TrailingPosition);
    m_lockAction->setToolTip(QStringLiteral("Customer locked"));
    m_lockAction->setVisible(false);
    m_nameError = DocumentForm::errorLabel(QStringLiteral("customer-name-error"), this);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("customer-note"));
    m_note->setWordWrap(true);
    m_note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    ThemePalette::applyFont(m_note, ThemeFont::Fine, false);
}

void CustomerEntryFields::buildMobileAndAddress(const QColor &iconColour)
{
    m_mobile = lineField(QStringLiteral("customer-mobile"), this);
    m_mobile->setPlaceholderText(QStringLiteral("10 digits or +91"));
    m_mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_mobile->addAction(MaterialIcons::icon(QStringLiteral("phone"), iconColour), QLineEdit::LeadingPosition);
    m_mobileError = DocumentForm::errorLabel(QStringLiteral("customer-mobile-error"), this);
    m_address = new QPlainTextEdit(this);
    m_address->setObjectName(QStringLiteral("customer-address"));
    // Without this, Tab would put a tab character into the address and not move on to the next
    // field.
    m_address->setTabChangesFocus(true);
    // The box may be one to three text lines high, plus 12 pixels. With a line spacing of 16 that
    // is 28 to 60 pixels. The spacing is read once, from the font the box has here.
    const int lineHeight = m_address->fontMetrics().lineSpacing();
    m_address->setMinimumHeight(lineHeight + 12);
    m_address->setMaximumHeight(3 * lineHeight + 12);
}

// The customers near what was typed, listed under the fields.
void CustomerEntryFields::buildMatchPanel()
{
    m_matchPanel = new QWidget(this);
    m_matchPanel->setObjectName(QStringLiteral("customer-matches"));
    m_matchHeading = new QLabel(m_matchPanel);
    m_matchHeading->setObjectName(QStringLiteral("customer-match-heading"));
    m_matchList = new QListView(m_matchPanel);
    m_matchList->setObjectName(QStringLiteral("customer-match-list"));
    // A view does not take ownership of its delegate, so the list is also given as its parent.
    m_matchList->setItemDelegate(new TrailingIconDelegate(m_matchList));
    m_matchList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A row is taken through the clicked signal, so the list needs no selection of its own. It
    // needs no scroll bar either, because refreshMatches() makes it as tall as its rows.
    m_matchList->setSelectionMode(QAbstractItemView::NoSelection);
    m_matchList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *matchLayout = new QVBoxLayout(m_matchPanel);
    matchLayout->setContentsMargins(0, 0, 0, 0);
    matchLayout->addWidget(m_matchHeading);
    matchLayout->addWidget(m_matchList);
}

// City, email, GSTIN and WhatsApp, folded away until the toggle opens them.
void CustomerEntryFields::buildMoreDetails()
{
    m_moreToggle = new QToolButton(this);
    m_moreToggle->setObjectName(QStringLiteral("more-customer-details"));
    m_moreToggle->setText(QStringLiteral("More customer details"));
    m_moreToggle->setCheckable(true);
    m_moreToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_moreToggle->setArrowType(Qt::RightArrow);
    m_moreToggle->setAutoRaise(true);
    m_more = new QWidget(this);
    m_city = lineField(QStringLiteral("customer-city"), m_more);
    m_email = lineField(QStringLiteral("customer-email"), m_more);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_gst = lineField(QStringLiteral("customer-gstin"), m_more);
    m_whatsapp = lineField(QStringLiteral("customer-whatsapp"), m_more);
    m_whatsapp->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Hidden to match the unchecked toggle and its right arrow; the toggled handler changes the
    // panel and the arrow together. The fields inside are filled by sync() even while folded away.
    m_more->hide();
}

QBoxLayout *CustomerEntryFields::pairRow(QWidget *first, QWidget *second)
{
    // The row gets its owner only when the caller adds it to a layout; m_pairs merely points to
    // it. The stretch at the end takes the spare width so the boxes stay at the left, and the top
    // alignment keeps the two labels level when an error line makes one box taller.
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setSpacing(kGap);
    row->addWidget(first, 0, Qt::AlignTop);
    if (second)
        row->addWidget(second, 0, Qt::AlignTop);
    row->addStretch(1);
    m_pairs.append(row);
    return row;
}

// Each field under its label, in pairs that applyWidthRule stacks on a
// narrow form.
void CustomerEntryFields::layOutFields()
{
    QWidget *nameBox = labelled(QStringLiteral("Customer name *"), m_name, m_nameError, this);
    QWidget *mobileBox = labelled(QStringLiteral("Mobile number *"), m_mobile, m_mobileError, this);
    QWidget *addressBox = labelled(QStringLiteral("Address"), m_address, nullptr, this);
    // These four boxes are children of m_more, so the toggle hides and shows them with it.
    QWidget *cityBox = labelled(QStringLiteral("City"), m_city, nullptr, m_more);
    QWidget *emailBox = labelled(QStringLiteral("Email"), m_email, nullptr, m_more);
    QWidget *gstBox = labelled(QStringLiteral("GSTIN"), m_gst, nullptr, m_more);
    QWidget *whatsappBox = labelled(QStringLiteral("WhatsApp number"), m_whatsapp, nullptr, m_more);
    // Every box in this list gets the same fixed width from applyWidthRule(). A new field must be
    // added here as well as to a row, or it keeps its natural width.
    m_sized = {nameBox, mobileBox, addressBox, cityBox, emailBox, gstBox, whatsappBox};

    auto *moreLayout = new QVBoxLayout(m_more);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    moreLayout->setSpacing(kGap);
    moreLayout->addLayout(pairRow(cityBox, emailBox));
    moreLayout->addLayout(pairRow(gstBox, whatsappBox));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    // The name stands alone but still goes through pairRow(), so it lines up with the first column
    // of the rows below.
    layout->addLayout(pairRow(nameBox, nullptr));
    layout->addWidget(m_note);
    layout->addLayout(pairRow(mobileBox, addressBox));
    layout->addWidget(m_matchPanel);
    layout->addWidget(m_moreToggle, 0, Qt::AlignLeft);
    layout->addWidget(m_more);
    // applyWidthRule fixes the boxes at the width this widget was last given;
    // its own floor stays that of its natural layout, so those widths never
    // hold it wider than its place (a vertical scroll bar showing beside the
    // form would otherwise bring a sideways one).
    setMinimumWidth(minimumSizeHint().width());
}

// The name's suggestion list, and the near customers' list under the fields.
void CustomerEntryFields::buildLookups()
{
    // The loader reads m_query when it is called, not when it is made. Whoever changes the query
    // must set it before restarting the model, as refreshSuggestions() does.
    m_suggestions = new LookupListModel(
        [this](int offset, int limit) { return toMaps(m_lookup->suggestions(m_query, offset, limit)); },
        [](const QVariantMap &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return suggestionText(row);
            return {};
        },
        kSuggestionPage, this);
    m_popup = new SuggestionPopup(m_name, m_suggestions, SuggestionPopup::Enter::PicksHighlighted, this);
    m_popup->setHighlightFirst(true);
    m_popup->setMaximumListSize(0, kSuggestionListHeight);

    // Loads by m_matchQuery in the same late way. Any offset beyond the first page gives no rows,
    // so the list ends at kMatchListLimit however many customers are near.
    m_matches = new LookupListModel(
        [this](int offset, int limit) {
            // Only the first few near customers are listed.
            return offset == 0 ? toMaps(m_lookup->suggestions(m_matchQuery, 0, std::min(limit, kMatchListLimit)))
                               : QList<QVariantMap>();
        },
        [this](const QVariantMap &row, int role) -> QVariant {
            // The rows come from suggestions(), the exact ids from mobileMatches(); the id joins
            // the two. An exact holder of the mobile gets the check icon, the others the search
            // icon.
            const bool exact = m_exactIds.contains(row.value(QStringLiteral("id")).toLongLong());
            if (role == Qt::DisplayRole)
                return row.value(QStringLiteral("name")).toString() + QLatin1Char('\n') +
                       row.value(QStringLiteral("mobile")).toString() + QStringLiteral(" • ID: ") + idText(row);
            if (role == Qt::DecorationRole)
                return MaterialIcons::icon(
                    exact ? QStringLiteral("check_circle") : QStringLiteral("person_search"),
                    ThemePalette::color(exact ? ThemeColor::Success : ThemeColor::TextSecondary));
            return {};
        },
        kMatchListLimit, this);
    m_matchList->setModel(m_matches);
}

void CustomerEntryFields::wireFields()
{
    // textEdited fires for the user's typing only, not for setText(), so what sync() writes does
    // not come back as an edit. The controller is told first: a sync() it sets off is then over
    // before the suggestions open, and cannot hide a popup just shown.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller->nameChanged(text);
        refreshSuggestions();
    });
    connect(m_popup, &SuggestionPopup::picked, this, &CustomerEntryFields::pickSuggestion);
    // Focus goes back to the name so that the next customer can be typed at once.
    connect(m_clearAction, &QAction::triggered, this, [this] {
        if (!m_enabled || m_locked)
            return;
        m_controller->clear();
        m_name->setFocus(Qt::OtherFocusReason);
    });
    connect(m_mobile, &QLineEdit::textEdited, m_controller, &CustomerEntryController::mobileChanged);
    // QPlainTextEdit has no signal for user edits alone; textChanged also fires for changes made
    // by code. The comparison lets only a real difference through to the controller.
    connect(m_address, &QPlainTextEdit::textChanged, this, [this] {
        if (m_address->toPlainText() != m_controller->address())
            m_controller->setAddress(m_address->toPlainText());
    });
    connect(m_city, &QLineEdit::textEdited, m_controller, &CustomerEntryController::setCity);
    connect(m_email, &QLineEdit::textEdited, m_controller, &CustomerEntryController::setEmail);
    connect(m_gst, &QLineEdit::textEdited, m_controller, &CustomerEntryController::setGst);
    connect(m_whatsapp, &QLineEdit::textEdited, m_controller, &CustomerEntryController::setWhatsapp);
    // The row becomes a Customer of its own before select() is called, because a sync() that finds
    // a customer chosen restarts this very model.
    connect(m_matchList, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_enabled && index.isValid())
            m_controller->select(Customer::fromMap(m_matches->rowAt(index.row())));
    });
    connect(m_moreToggle, &QToolButton::toggled, this, [this](bool open) {
        m_more->setVisible(open);
        m_moreToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    connect(m_controller, &CustomerEntryController::changed, this, &CustomerEntryFields::sync);
}

CustomerEntryFields::~CustomerEntryFields() = default;

// Independent of the lock: disabling greys the fields out, while locking makes them read-only, so
// their text can still be selected and copied. sync() works out the combined state, so the two can
// be set in any order.
void CustomerEntryFields::setEntryEnabled(bool enabled)
{
    m_enabled = enabled;
    sync();
}

void CustomerEntryFields::setLocked(bool locked)
{
    m_locked = locked;
    sync();
}

// Both fields are checked before answering, so both messages can show at once. A chosen customer
// passes without the entry rules, since its name and mobile are not being entered here. A message
// stays until the next call or until a customer is chosen.
bool CustomerEntryFields::validate()
{
    const bool chosen = m_controller->isChosen();
    showError(m_nameError, chosen ? std::nullopt : CustomerEntryRules::nameError(m_name->text()));
    showError(m_mobileError, chosen ? std::nullopt : CustomerEntryRules::mobileError(m_mobile->text()));
    // isHidden() looks at the label's own flag. isVisible() would also be false while the page
    // itself is not shown, and an error would then count as none.
    return m_nameError->isHidden() && m_mobileError->isHidden();
}

bool CustomerEntryFields::isExactMatch(int row) const
{
    return row >= 0 && row < m_matches->rowCount() &&
           m_exactIds.contains(m_matches->rowAt(row).value(QStringLiteral("id")).toLongLong());
}

// sync() hides the label without emptying it, so an old message may still be in it; only the
// hidden state says whether an error stands.
QString CustomerEntryFields::nameError() const
{
    return m_nameError->isHidden() ? QString() : m_nameError->text();
}

QString CustomerEntryFields::mobileError() const
{
    return m_mobileError->isHidden() ? QString() : m_mobileError->text();
}

void CustomerEntryFields::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidthRule();
}

// The single place where the controller's state and the two flags reach the widgets. It may be
// called at any time and repeatedly: unchanged texts are not set again, and the look-up is asked
// only when the mobile to match has changed.
void CustomerEntryFields::sync()
{
    const bool chosen = m_controller->isChosen();
    const bool readOnly = detailsReadOnly();
    setText(m_name, m_controller->name());
    setText(m_mobile, m_controller->mobile());
    if (m_address->toPlainText() != m_controller->address()) {
        // Setting the text would fire textChanged and could write it back to the controller. The
        // text read back can differ from what was set, in its line endings for instance, so the
        // signal is held for the moment.
        const QSignalBlocker blocker(m_address);
        m_address->setPlainText(m_controller->address());
    }
    setText(m_city, m_controller->city());
    setText(m_email, m_controller->email());
    setText(m_gst, m_controller->gst());
    setText(m_whatsapp, m_controller->whatsapp());

    m_name->setEnabled(m_enabled);
    // A chosen customer leaves the name open to typing, because editing the name is the way to
    // leave that customer. Only the lock closes it, whereas the other fields follow
    // detailsReadOnly().
    m_name->setReadOnly(m_locked);
    m_clearAction->setVisible(!m_locked);
    m_clearAction->setEnabled(m_enabled);
    m_lockAction->setVisible(m_locked);
    for (QLineEdit *field : {m_mobile, m_city, m_email, m_gst, m_whatsapp}) {
        field->setEnabled(m_enabled);
        field->setReadOnly(readOnly);
    }
    m_address->setEnabled(m_enabled);
    m_address->setReadOnly(readOnly);
    m_matchList->setEnabled(m_enabled);
    m_note->setText(chosen ? kChosenNote
                           : QStringLiteral("New customer? Enter a name and mobile number. Customer Master is "
                                            "updated when the ") +
                                 m_documentLabel + QStringLiteral(" is saved."));
    if (chosen) {
        m_nameError->hide();
        m_mobileError->hide();
    }
    // Suggestions make no sense once a customer is chosen or the name cannot be edited, so an open
    // popup is closed here.
    if (!m_enabled || m_locked || chosen)
        m_popup->hide();
    refreshMatches();
}

void CustomerEntryFields::refreshSuggestions()
{
    // Must come before restart(), since the loader searches for m_query.
    m_query = m_name->text();
    if (!m_enabled || m_locked) {
        m_popup->hide();
        return;
    }
    m_suggestions->restart();
    // The popup is refreshed only while the user is in the name field, so it does not open for a
    // field already left.
    if (m_name->hasFocus())
        m_popup->refresh();
}

void CustomerEntryFields::refreshMatches()
{
    // A chosen customer counts as an empty mobile, which clears the exact ids and reloads the list
    // for an empty query.
    const QString mobile = m_controller->isChosen() ? QString() : m_controller->mobile();
    if (mobile != m_matchQuery) {
        // The query and the exact ids are both set before restart(): the loader reads the first
        // and the icons the second, so a reload in between would mark rows by the previous mobile.
        m_matchQuery = mobile;
        m_exactIds.clear();
        if (!mobile.isEmpty()) {
            for (const Customer &customer : m_lookup->mobileMatches(mobile))
                m_exactIds.append(customer.id.value_or(0));
        }
        m_matches->restart();
    }
    const int rows = m_matches->rowCount();
    m_matchPanel->setVisible(rows > 0);
    if (rows == 0)
        return;
    // One exact holder is enough for the "already registered" heading, even when near customers
    // are listed beside it.
    m_matchHeading->setText(m_exactIds.isEmpty() ? kNearHeading : kExactHeading);
    // The first row's height stands for all rows. sizeHintForRow() can give -1, hence the floor of
    // 1. Three rows of 40 pixels with a frame of 1 make a list 122 pixels high.
    const int rowHeight = std::max(m_matchList->sizeHintForRow(0), 1);
    m_matchList->setFixedHeight(rows * rowHeight + 2 * m_matchList->frameWidth());
}

// Works on a copy of the row, taken before the popup closes and the controller changes. The signal
// comes last, so a listener finds the customer handed over and the name without focus, free to
// move the focus on. A click in the match list does not emit it.
void CustomerEntryFields::pickSuggestion(int row)
{
    if (row < 0 || row >= m_suggestions->rowCount() || !m_enabled || m_locked)
        return;
    const Customer customer = Customer::fromMap(m_suggestions->rowAt(row));
    m_popup->hide();
    m_controller->select(customer);
    m_name->clearFocus();
    Q_EMIT suggestionPicked();
}

void CustomerEntryFields::applyWidthRule()
{
    // At a width of 616 the rows have two columns of (616 - 16) / 2 = 300 pixels. At 599 they
    // stack, each box 599 wide. At 601 the halves round down to 292 and the stretch takes the odd
    // pixel.
    const bool twoColumns = width() >= kTwoColumnWidth;
    const int fieldWidth = twoColumns ? (width() - kGap) / 2 : width();
    for (QBoxLayout *row : m_pairs)
        row->setDirection(twoColumns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (QWidget *box : m_sized)
        box->setFixedWidth(std::max(0, fieldWidth));
}

// Covers the mobile, the address and the folded details, not the name, which follows the lock
// alone.
bool CustomerEntryFields::detailsReadOnly() const
{
    return m_controller->isChosen() || m_locked;
}

} // namespace erp

#include "moc_customer_entry_fields.cpp"
