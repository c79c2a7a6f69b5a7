/*
 * Runs the job card entry form: it builds the widgets in code, keeps the choices in members and
 * repaints the labels from them. The setters for category, job type and dates store a value and
 * call refresh, which rewrites the wording, the number, the visibility and the enabled state;
 * amounts live in their text fields and go through refreshMoney alone. m_held, the saved job card
 * if there is one, decides between a new card and an update. The widgets must exist before refresh
 * runs, so the constructor builds first. Opening, previewing and output go through the callbacks
 * in m_actions.
 */
#include "pages/services/service_job_card_page.h"

#include "database/numbers/document_numbers.h"
#include "pages/services/service_job_card_checklist_section.h"

#include "database/sales/customer_document_store.h"
#include "database/sqlite/database.h"
#include "models/service/job_card_credential_rules.h"
#include "models/service/service_job_card_form_rules.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/entry/document_form.h"
#include "widgets/job_card_credential_input_fields.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

using Rules = ServiceJobCardFormRules;

// The installation and service wording of each place on the form.
struct Wording {
    // The key of a table row. It either equals the place given to addSectionTitle, so refresh
    // finds the title by it, or is asked for by name in refresh, as "productField" is.
    const char *place;
    const char *installation;
    const char *service;
};
// A new heading whose text depends on the job type needs a row here and an addSectionTitle call
// with the same place. For example, "delivery" reads "Expected Installation Completion" for an
// installation and "Expected Delivery" for other job types.
constexpr Wording kWording[] = {
    {"header", "NEW INSTALLATION JOB CARD", "NEW SERVICE/INSTALL JC"},
    {"product", "Installation Project Details", "Product / Project Details"},
    {"productField", "Installation Project / Site", "Product / Device"},
    {"estimate", "Installation Estimate", "Estimate"},
    {"estimateField", "Estimated Installation Amount", "Estimated Amount"},
    {"delivery", "Expected Installation Completion", "Expected Delivery"},
    {"delivery-date", "Completion Date", "Delivery Date"},
    {"location", "Installation Location", "Service Location"},
    {"technician", "Technician / Installation Team", "Technician / Developer"},
    {"technician-field", "Technician / Installation Team", "Technician"},
    {"accessories", "Initial Materials / Items", "Accessories Received"},
    {"accessoriesField", "Initial Materials / Items", "Accessories / Items Received"},
};

// Searches the table from the top and returns the text for the job type. An unknown place gives an
// empty string, so a misspelt key shows up as a blank label and not as an error.
QString wording(const QString &place, bool installation)
{
    for (const Wording &entry : kWording) {
        if (place == QLatin1String(entry.place))
            return QString::fromUtf8(installation ? entry.installation : entry.service);
    }
    return {};
}

// Adding items to an empty combo box selects the first one, so a choice starts on the first entry
// of its list unless refresh sets another, as it does for the category and the job type.
QComboBox *choice(const QString &name, const QStringList &values, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(values);
    return box;
}

QLineEdit *lineField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

QPlainTextEdit *textArea(const QString &name, int lines, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(name);
    // Tab moves on to the next field here; by default a plain text edit would insert a tab
    // character.
    field->setTabChangesFocus(true);
    // The height follows the font: with a line spacing of 18 pixels, four lines give 18 * 4 + 16 =
    // 88 pixels. Longer text scrolls inside the field.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * lines + 16);
    return field;
}

// A part of the form with its own column of rows.
QVBoxLayout *blockLayout(QWidget *block)
{
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Drops the time of day, so a moment at 10:30 and one at midnight of the same day read alike on
// the date buttons.
QString dayText(const QDateTime &moment)
{
    return AppDate::display(moment.date());
}

} // namespace

// The members start as a CCTV service repair that is newly received, with delivery at 17:00. From
// the prefill only the job type is read in this body, and only a new installation replaces the
// default; another or a missing value leaves the service repair in place.
ServiceJobCardPage::ServiceJobCardPage(SessionContext &session, Database &database, PageStack *stack,
                                       QVariantMap prefill, SavedCallback onSaved, Actions actions, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_prefill(std::move(prefill)),
      m_onSaved(std::move(onSaved)), m_actions(std::move(actions)), m_customerLookup(database),
      m_category(Rules::kCctv), m_jobType(Rules::kServiceRepair), m_jobStatus(Rules::kNewReceived),
      m_deliveryTime(17, 0)
{
    setObjectName(QStringLiteral("service-job-card-page"));
    // One reading of the session clock serves all three dates, so they can't fall on different
    // sides of midnight.
    const QDateTime now = session.now();
    m_estimateDate = now;
    m_jobCardDate = now;
    // Delivery starts 48 hours ahead: a form opened on 3 March at 10:00 proposes 5 March. Only the
    // day is shown from this value, as the time of day is kept in m_deliveryTime.
    m_deliveryDate = now.addSecs(48 * 3600);
    // The first frame already speaks of an installation.
    if (RowValue::trimmedText(m_prefill, QStringLiteral("job_type")) == Rules::kNewInstallation)
        m_jobType = Rules::kNewInstallation;
    // The controller has to exist before buildUi, which hands it to the customer fields and
    // connects to its changed signal.
    m_customer = new CustomerEntryController(this);
    fillActions();
    buildUi();
    // refresh uses the labels, buttons and sections without null checks, so it can't run before
    // buildUi has created them.
    refresh();
    loadCustomers();
}

ServiceJobCardPage::~ServiceJobCardPage() = default;

bool ServiceJobCardPage::isInstallation() const
{
    return m_jobType == Rules::kNewInstallation;
}

// Picks the number in three steps: the one issued to the held job card, else the previewed next
// number, else the provisional one for the category. A held card with a blank number falls through
// to the later steps, so the header still has something to show.
QString ServiceJobCardPage::jobCardNumber() const
{
    if (m_held) {
        const QString issued = RowValue::trimmedText(*m_held, QStringLiteral("job_card_number"));
        if (!issued.isEmpty())
            return issued;
    }
    return m_nextNumber.isEmpty() ? Rules::provisionalNumber(m_category) : m_nextNumber;
}

void ServiceJobCardPage::readNextNumber()
{
    // The number the first save takes, read by the store's own rule; the
    // save still issues its own.
    m_nextNumberCategory = m_category;
    try {
        m_nextNumber = DocumentNumbers::peek(m_database, DocumentSeries::jobCard, m_category);
    } catch (const std::exception &error) {
        // Clearing drops the number of the category shown before; jobCardNumber then falls back to
        // the provisional one.
        m_nextNumber.clear();
        qWarning() << "Job card number preview failed:" << error.what();
    }
}

// The checklist and the chosen serial are read from the section widget, so neither getter can be
// used before buildProductSection has created it.
const QStringList &ServiceJobCardPage::checklistItems() const
{
    return m_section->items();
}

const std::optional<Row> &ServiceJobCardPage::selectedSerial() const
{
    return m_section->serial();
}

// Adds an icon and a heading in one row and files the label in m_titles under its place. Callers
// with a fixed heading set the text on the returned label; the others leave it blank, and refresh
// fills it from the wording table. The place also names the label, so "customer" becomes
// "section_customer".
QLabel *ServiceJobCardPage::addSectionTitle(QVBoxLayout *layout, const QString &place, const QString &icon,
                                            QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, ThemePalette::kSpaceSmall, 0, 0);
    row->addWidget(MaterialIcons::label(icon, ThemePalette::color(ThemeColor::Primary), 20, QString(), parent));
    auto *title = new QLabel(parent);
    title->setObjectName(QStringLiteral("section_") + place);
    ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
    row->addWidget(title, 1);
    layout->addLayout(row);
    m_titles.insert(place, title);
    return title;
}

// Puts the top bar above a scroll area that holds the rest of the form. The order of the calls is
// the order on screen: most parts add their rows straight to the form's layout, while the header,
// money and delivery parts come back as one widget to be added here.
void ServiceJobCardPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildTopBar(outer);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created before the build calls below, because they use m_form as the parent of their
    // widgets.
    m_form = new QWidget(scroll);
    m_form->setObjectName(QStringLiteral("job-card-form"));
    auto *layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    layout->addWidget(buildHeader(m_form));
    buildKindChoices(layout);
    buildCustomerSection(layout);
    buildProductSection(layout);
    layout->addWidget(buildMoney(m_form));
    layout->addWidget(buildDelivery(m_form));
    buildWarrantyAndLocation(layout);
    buildTechnicianSection(layout);
    buildNotesSection(layout);
    buildDocumentButtons(layout);
    // Spare height goes to the end of the form, so the rows stay together at the top of a tall
    // window.
    layout->addStretch(1);
    // The scroll area takes the form over once its layout is filled; Qt asks for the layout to be
    // in place before this call.
    scroll->setWidget(m_form);
    outer->addWidget(scroll, 1);
    // Connected last, because a change in the customer runs refresh, which touches widgets from
    // each of the parts built above.
    connect(m_customer, &CustomerEntryController::changed, this, [this] { refresh(); });
}

// Back, the title and the way to the job card list, on the primary colour.
void ServiceJobCardPage::buildTopBar(QVBoxLayout *outer)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("job-card-app-bar"));
    // A plain QWidget needs this attribute to paint a background that comes from a style sheet.
    bar->setAttribute(Qt::WA_StyledBackground);
    // The background is tied to the bar's object name and so doesn't spread to its children, while
    // the text colour is meant for the labels inside it.
    bar->setStyleSheet(QStringLiteral("#job-card-app-bar { background: %1; } QLabel { color: %2; }")
                           .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                                  ThemePalette::kSpaceSmall);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("back-action"));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("Back"));
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), ThemePalette::color(ThemeColor::OnPrimary)));
    connect(back, &QToolButton::clicked, this, [this] {
        // Goes back only while this page is the top one, so a click can't remove another page that
        // has been put above it. Without a stack the button does nothing.
        if (m_stack && m_stack->top() == this)
            m_stack->back();
    });
    barLayout->addWidget(back);
    auto *title = new QLabel(kTitle, bar);
    title->setObjectName(QStringLiteral("page-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    barLayout->addWidget(title, 1);
    m_workspaceAction = new QToolButton(bar);
    m_workspaceAction->setObjectName(QStringLiteral("workspace-action"));
    m_workspaceAction->setAutoRaise(true);
    m_workspaceAction->setToolTip(QStringLiteral("Job Card Management"));
    m_workspaceAction->setIcon(MaterialIcons::icon(QStringLiteral("list"), ThemePalette::color(ThemeColor::OnPrimary)));
    connect(m_workspaceAction, &QToolButton::clicked, this, [this] {
        // The workspace opens with an empty search text. The saving test repeats the disabled
        // state that refresh gives the button, and an unset callback is skipped because calling an
        // empty std::function throws.
        if (!m_saving && m_actions.openWorkspace)
            m_actions.openWorkspace(QString());
    });
    barLayout->addWidget(m_workspaceAction);
    outer->addWidget(bar);
}

// The job card's date, its service category and its job type.
void ServiceJobCardPage::buildKindChoices(QVBoxLayout *layout)
{
    m_jobCardDateButton = new QPushButton(m_form);
    m_jobCardDateButton->setObjectName(QStringLiteral("job-card-date"));
    m_jobCardDateButton->setIcon(
        MaterialIcons::icon(QStringLiteral("calendar_today"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_jobCardDateButton, &QPushButton::clicked, this, [this] {
        // The picker offers days from 1 January 2020 to 1 January 2100. An empty result changes
        // nothing; a picked day goes through setJobCardDate, so the button's text is renewed as
        // well.
        if (const auto picked = DatePickerDialog::pick(this, QStringLiteral("Job Card Date"), m_jobCardDate.date(),
                                                       QDate(2020, 1, 1), QDate(2100, 1, 1)))
            setJobCardDate(*picked);
    });
    layout->addWidget(m_jobCardDateButton);

    addSectionTitle(layout, QStringLiteral("category"), QStringLiteral("category"), m_form)
        ->setText(QStringLiteral("Service Category"));
    m_categoryChoice = choice(QStringLiteral("service-category"), Rules::categories(), m_form);
    // textActivated fires only when the user picks an entry. When refresh sets the current text
    // from code, the signal stays silent, so the setter isn't called again from inside its own
    // refresh.
    connect(m_categoryChoice, &QComboBox::textActivated, this, [this](const QString &text) { setCategory(text); });
    layout->addWidget(m_categoryChoice);
    addSectionTitle(layout, QStringLiteral("job-type"), QStringLiteral("work"), m_form)
        ->setText(QStringLiteral("Job Type"));
    m_jobTypeChoice = choice(QStringLiteral("job-type"), Rules::jobTypes(), m_form);
    connect(m_jobTypeChoice, &QComboBox::textActivated, this, [this](const QString &text) { setJobType(text); });
    layout->addWidget(m_jobTypeChoice);
}

void ServiceJobCardPage::buildCustomerSection(QVBoxLayout *layout)
{
    addSectionTitle(layout, QStringLiteral("customer"), QStringLiteral("person"), m_form)
        ->setText(QStringLiteral("Customer Details"));
    // The fields work on the page's controller and lookup. What the user enters reaches the page
    // through the controller's changed signal, connected in buildUi.
    m_customerFields = new CustomerEntryFields(m_customer, &m_customerLookup, QStringLiteral("job card"), m_form);
    m_customerFields->setObjectName(QStringLiteral("customer-fields"));
    layout->addWidget(m_customerFields);
    // The bar is visible only while m_loading is set; refresh shows and hides it.
    m_loadingBar = LoadState::busyBar(QStringLiteral("customer-loading"), m_form);
    layout->addWidget(m_loadingBar);
}

// The product or project, then the complaint checklist with its serial.
void ServiceJobCardPage::buildProductSection(QVBoxLayout *layout)
{
    // The heading and the label below it stay blank here, because their text depends on the job
    // type or the category and comes from refresh.
    addSectionTitle(layout, QStringLiteral("product"), QStringLiteral("devices"), m_form);
    m_productLabel = new QLabel(m_form);
    m_productLabel->setObjectName(QStringLiteral("product-label"));
    m_product = lineField(QStringLiteral("product-or-project"), m_form);
    m_productLabel->setBuddy(m_product);
    m_productError = DocumentForm::errorLabel(QStringLiteral("product-error"), m_form);
    layout->addWidget(m_productLabel);
    layout->addWidget(m_product);
    layout->addWidget(m_productError);

    m_section = new ServiceJobCardChecklistSection(m_form);
    // The section only reports that a serial should be chosen or cleared; the page does the work.
    connect(m_section, &ServiceJobCardChecklistSection::pickSerialRequested, this, [this] { selectServiceSerial(); });
    connect(m_section, &ServiceJobCardChecklistSection::clearSerialRequested, this, [this] { clearServiceSerial(); });
    layout->addWidget(m_section);
}

// Neither choice is connected to a setter here, and refresh doesn't read them, so their values
// stay in the combo boxes. Only the location's heading changes with the job type.
void ServiceJobCardPage::buildWarrantyAndLocation(QVBoxLayout *layout)
{
    addSectionTitle(layout, QStringLiteral("warranty"), QStringLiteral("verified_user"), m_form)
        ->setText(QStringLiteral("Warranty"));
    m_warrantyChoice = choice(QStringLiteral("warranty-status"), Rules::warrantyStatuses(), m_form);
    layout->addWidget(m_warrantyChoice);
    addSectionTitle(layout, QStringLiteral("location"), QStringLiteral("place"), m_form);
    m_locationChoice = choice(QStringLiteral("service-location"), Rules::serviceLocations(), m_form);
    layout->addWidget(m_locationChoice);
}

// The technician, and the customer's logins and passwords for the device.
void ServiceJobCardPage::buildTechnicianSection(QVBoxLayout *layout)
{
    addSectionTitle(layout, QStringLiteral("technician"), QStringLiteral("engineering"), m_form);
    m_technicianLabel = new QLabel(m_form);
    m_technicianLabel->setObjectName(QStringLiteral("technician-label"));
    m_technician = lineField(QStringLiteral("technician"), m_form);
    m_technicianLabel->setBuddy(m_technician);
    layout->addWidget(m_technicianLabel);
    layout->addWidget(m_technician);

    // The heading and the fields share one container, so refresh can hide both with a single call
    // for categories that don't support logins.
    m_credentialSection = new QWidget(m_form);
    m_credentialSection->setObjectName(QStringLiteral("credential-section"));
    auto *credentialLayout = new QVBoxLayout(m_credentialSection);
    credentialLayout->setContentsMargins(0, 0, 0, 0);
    addSectionTitle(credentialLayout, QStringLiteral("logins"), QStringLiteral("lock"), m_credentialSection)
        ->setText(QStringLiteral("Login / Password Details (Optional)"));
    m_credentials = new JobCardCredentialInputFields(m_credentialSection);
    m_credentials->setObjectName(QStringLiteral("credential-fields"));
    m_credentials->setCompact(false);
    // A pattern entered in the fields arrives here and goes through setPatternPoints, the same
    // path that code uses to set one.
    m_credentials->setPatternCallback([this](const QList<int> &points) { setPatternPoints(points); });
    credentialLayout->addWidget(m_credentials);
    layout->addWidget(m_credentialSection);
}

// The note's heading is fixed, but the accessories heading and label change with the job type and
// are filled by refresh. The heights are four and three lines.
void ServiceJobCardPage::buildNotesSection(QVBoxLayout *layout)
{
    addSectionTitle(layout, QStringLiteral("technician-note"), QStringLiteral("note_alt"), m_form)
        ->setText(QStringLiteral("Technician Note"));
    m_technicianNote = textArea(QStringLiteral("technician-note"), 4, m_form);
    m_technicianNote->setPlaceholderText(QStringLiteral("Technician Note"));
    layout->addWidget(m_technicianNote);
    addSectionTitle(layout, QStringLiteral("accessories"), QStringLiteral("inventory_2"), m_form);
    m_accessoriesLabel = new QLabel(m_form);
    m_accessories = textArea(QStringLiteral("accessories"), 3, m_form);
    layout->addWidget(m_accessoriesLabel);
    layout->addWidget(m_accessories);
}

// SAVE, then the buttons that preview, open, print, save as PDF and send the
// saved job card.
void ServiceJobCardPage::buildDocumentButtons(QVBoxLayout *layout)
{
    m_save = DocumentForm::saveButton(QStringLiteral("save-job-card"), QStringLiteral("SAVE JOB CARD"),
                                      QStringLiteral("save"), m_form);
    connect(m_save, &QPushButton::clicked, this, [this] { saveJobCard(); });
    layout->addWidget(m_save);
    // Makes one button in the shared style, adds it below the previous one and returns it for its
    // member. The action is a pointer to a member function of this page, so a further button needs
    // only its name, text, icon and method.
    const auto documentButton = [&](const QString &name, const QString &text, const QString &icon,
                                    void (ServiceJobCardPage::*action)()) {
        auto *button =
            new QPushButton(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::Primary)), text, m_form);
        button->setObjectName(name);
        button->setMinimumHeight(40);
        // The inner lambda copies the pointer, because it runs on clicks long after this function
        // and its parameters are gone.
        connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        layout->addWidget(button);
        return button;
    };
    m_previewButton = documentButton(QStringLiteral("preview-job-card"), QStringLiteral("PREVIEW JOB CARD"),
                                     QStringLiteral("visibility"), &ServiceJobCardPage::openPreview);
    m_openButton = documentButton(QStringLiteral("open-job-card"), QStringLiteral("OPEN THIS JOB CARD"),
                                  QStringLiteral("open_in_new"), &ServiceJobCardPage::openThisJobCard);
    m_printButton = documentButton(QStringLiteral("print-job-card"), QStringLiteral("PRINT JOB CARD"),
                                   QStringLiteral("print"), &ServiceJobCardPage::printJobCard);
    m_pdfButton = documentButton(QStringLiteral("pdf-job-card"), QStringLiteral("SAVE JOB CARD PDF"),
                                 QStringLiteral("picture_as_pdf"), &ServiceJobCardPage::saveJobCardPdf);
    m_whatsAppButton = documentButton(QStringLiteral("send-whats-app"), QStringLiteral("SEND WHATSAPP"),
                                      QStringLiteral("chat"), &ServiceJobCardPage::sendJobCardWhatsApp);
}

// Builds the card with the form's title and the box with the job card number. Both texts are blank
// until refresh sets them.
QWidget *ServiceJobCardPage::buildHeader(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("job-card-header"));
    // The style takes the object name as its target, so the name has to be set before this line;
    // the number box below follows the same order.
    frame->setStyleSheet(ThemePalette::cardStyle(frame->objectName()));
    auto *layout = new QVBoxLayout(frame);
    m_headerTitle = new QLabel(frame);
    m_headerTitle->setObjectName(QStringLiteral("header-title"));
    ThemePalette::applyFont(m_headerTitle, ThemeFont::FormHeading, true);
    layout->addWidget(m_headerTitle);
    auto *box = new QFrame(frame);
    box->setObjectName(QStringLiteral("job-card-number-box"));
    box->setStyleSheet(ThemePalette::cardStyle(box->objectName(), ThemeColor::InfoTint));
    auto *boxLayout = new QVBoxLayout(box);
    auto *caption = new QLabel(QStringLiteral("JOB CARD NUMBER"), box);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    m_number = new QLabel(box);
    m_number->setObjectName(QStringLiteral("job-card-number"));
    m_number->setStyleSheet(ThemePalette::textStyle(ThemeColor::Primary));
    ThemePalette::applyFont(m_number, ThemeFont::MetricValue, true);
    boxLayout->addWidget(caption);
    boxLayout->addWidget(m_number);
    layout->addWidget(box);
    return frame;
}

// Builds the estimate, the advance, the balance and the payment fields as one block. The page
// keeps the amounts only as text in the two fields and works out the balance from them whenever
// refreshMoney runs.
QWidget *ServiceJobCardPage::buildMoney(QWidget *parent)
{
    auto *block = new QWidget(parent);
    QVBoxLayout *layout = blockLayout(block);
    addSectionTitle(layout, QStringLiteral("estimate"), QStringLiteral("currency_rupee"), block);
    m_estimateLabel = new QLabel(block);
    m_estimate = lineField(QStringLiteral("estimate-amount"), block);
    m_estimate->setPlaceholderText(QStringLiteral("0.00"));
    MoneyFieldValidator::apply(m_estimate);
    m_estimateLabel->setBuddy(m_estimate);
    new DefaultNumberFocus(m_estimate, 0);
    m_estimateSourceLine = new QLabel(block);
    m_estimateSourceLine->setObjectName(QStringLiteral("estimate-source"));
    m_estimateSourceLine->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    m_estimateMoney = new QLabel(block);
    m_estimateMoney->setObjectName(QStringLiteral("estimate-money"));
    m_estimateMoney->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    auto *estimateRow = new QHBoxLayout;
    estimateRow->addWidget(m_estimate, 1);
    estimateRow->addWidget(m_estimateMoney);
    layout->addWidget(m_estimateLabel);
    layout->addLayout(estimateRow);
    layout->addWidget(m_estimateSourceLine);
    auto *advanceLabel = new QLabel(QStringLiteral("Advance Amount"), block);
    m_advance = lineField(QStringLiteral("advance-amount"), block);
    m_advance->setPlaceholderText(QStringLiteral("0.00"));
    MoneyFieldValidator::apply(m_advance);
    advanceLabel->setBuddy(m_advance);
    new DefaultNumberFocus(m_advance, 0);
    m_advanceError = DocumentForm::errorLabel(QStringLiteral("advance-error"), block);
    layout->addWidget(advanceLabel);
    layout->addWidget(m_advance);
    layout->addWidget(m_advanceError);
    // Each keystroke in either amount updates the money labels alone. A full refresh would rewrite
    // the whole form while the user types.
    connect(m_estimate, &QLineEdit::textChanged, this, [this] { refreshMoney(); });
    connect(m_advance, &QLineEdit::textChanged, this, [this] { refreshMoney(); });

    // The box gets its icon, amount and colour in refreshMoney, which also marks it with the
    // "settled" property.
    m_balanceBox = new QFrame(block);
    m_balanceBox->setObjectName(QStringLiteral("balance-box"));
    auto *balanceLayout = new QHBoxLayout(m_balanceBox);
    m_balanceIcon = new QLabel(m_balanceBox);
    balanceLayout->addWidget(m_balanceIcon);
    balanceLayout->addWidget(new QLabel(QStringLiteral("Balance Amount"), m_balanceBox), 1);
    m_balance = new QLabel(m_balanceBox);
    m_balance->setObjectName(QStringLiteral("balance-amount"));
    ThemePalette::applyFont(m_balance, ThemeFont::MetricValue, true);
    balanceLayout->addWidget(m_balance);
    layout->addWidget(m_balanceBox);

    layout->addWidget(new QLabel(QStringLiteral("Advance Payment Mode"), block));
    m_paymentChoice = choice(QStringLiteral("advance-payment-mode"), Rules::paymentModes(), block);
    layout->addWidget(m_paymentChoice);
    auto *referenceLabel = new QLabel(QStringLiteral("Advance Payment Reference"), block);
    m_reference = lineField(QStringLiteral("advance-payment-reference"), block);
    referenceLabel->setBuddy(m_reference);
    layout->addWidget(referenceLabel);
    layout->addWidget(m_reference);
    return block;
}

// Puts the day and the time side by side with equal widths. They are kept apart in m_deliveryDate
// and m_deliveryTime, so changing one leaves the other as it was.
QWidget *ServiceJobCardPage::buildDelivery(QWidget *parent)
{
    auto *block = new QWidget(parent);
    QVBoxLayout *layout = blockLayout(block);
    addSectionTitle(layout, QStringLiteral("delivery"), QStringLiteral("event"), block);
    auto *row = new QHBoxLayout;
    auto *dateBox = new QVBoxLayout;
    m_deliveryDateLabel = new QLabel(block);
    m_deliveryDateButton = new QPushButton(block);
    m_deliveryDateButton->setObjectName(QStringLiteral("delivery-date"));
    m_deliveryDateButton->setIcon(
        MaterialIcons::icon(QStringLiteral("calendar_today"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_deliveryDateButton, &QPushButton::clicked, this, [this] {
        // The dialog borrows its title from the label, so it reads "Completion Date" for an
        // installation and "Delivery Date" otherwise.
        if (const auto picked = DatePickerDialog::pick(this, m_deliveryDateLabel->text(), m_deliveryDate.date(),
                                                       QDate(2020, 1, 1), QDate(2100, 1, 1)))
            setDeliveryDate(*picked);
    });
    dateBox->addWidget(m_deliveryDateLabel);
    dateBox->addWidget(m_deliveryDateButton);
    row->addLayout(dateBox, 1);
    auto *timeBox = new QVBoxLayout;
    timeBox->addWidget(new QLabel(QStringLiteral("Time"), block));
    // The editor starts with the time already held, which appears as 05:00 PM. The signal is
    // connected afterwards, so this first value doesn't come back through setDeliveryTime.
    m_deliveryTimeEdit = new QTimeEdit(m_deliveryTime, block);
    m_deliveryTimeEdit->setObjectName(QStringLiteral("delivery-time"));
    m_deliveryTimeEdit->setDisplayFormat(QStringLiteral("hh:mm AP"));
    connect(m_deliveryTimeEdit, &QTimeEdit::timeChanged, this, [this](const QTime &time) { setDeliveryTime(time); });
    timeBox->addWidget(m_deliveryTimeEdit);
    row->addLayout(timeBox, 1);
    layout->addLayout(row);
    return block;
}

// Fills only the callbacks that the caller left empty, so an opener can replace single actions and
// keep the defaults for the others.
void ServiceJobCardPage::fillActions()
{
    // The opener's own stack shows the workspace and the preview; print and
    // file output come from the program's job card printing.
    QPointer<ServiceJobCardPage> self(this);
    if (!m_actions.openWorkspace)
        m_actions.openWorkspace = [self](const QString &search) {
            if (self)
                self->openWorkspaceOnStack(search);
        };
    if (!m_actions.openPreview)
        m_actions.openPreview = [self](const QVariantMap &jobCard) {
            if (self)
                self->openPreviewOnStack(jobCard);
        };
    // One missing callback of the three is enough to get here, even if the caller supplied the
    // other two.
    if (!m_actions.printJobCard || !m_actions.saveJobCardPdf || !m_actions.openUrl)
        fillSystemActions();
}

// Brings the widgets in line with the members and may be called again at any time. A new member
// that affects the display should be read here, with its setter calling this method, rather than
// updating widgets in several places.
void ServiceJobCardPage::refresh()
{
    const bool installation = isInstallation();
    const bool appWeb = m_category == Rules::kAppWeb;
    for (const Wording &entry : kWording) {
        const QString place = QString::fromLatin1(entry.place);
        // Table rows without a heading of their own, such as "header" or "productField", find no
        // label and are skipped; the lines below set those texts. Headings that aren't in the
        // table keep the text given when they were built.
        if (QLabel *title = m_titles.value(place))
            title->setText(wording(place, installation));
    }
    m_headerTitle->setText(wording(QStringLiteral("header"), installation));
    // The next number is read only for a card that isn't saved yet, and only when the category
    // differs from the one last read. Changing a date therefore repaints the form without another
    // query.
    if (!m_held && m_nextNumberCategory != m_category)
        readNextNumber();
    m_number->setText(jobCardNumber());
    m_jobCardDateButton->setText(QStringLiteral("Job Card Date: ") + dayText(m_jobCardDate));
    // Needed when the category was set by code and not in the list. After a pick by the user the
    // texts already match.
    if (m_categoryChoice->currentText() != m_category)
        m_categoryChoice->setCurrentText(m_category);
    if (m_jobTypeChoice->currentText() != m_jobType)
        m_jobTypeChoice->setCurrentText(m_jobType);

    // The app and web category has its own product label, whatever the job type is. An
    // installation in that category thus shows "Project / Application Name *" under the heading
    // "Installation Project Details". The technician label makes the same exception with
    // "Developer".
    const QString productLabel =
        appWeb ? QStringLiteral("Project / Application Name") : wording(QStringLiteral("productField"), installation);
    m_productLabel->setText(productLabel + QStringLiteral(" *"));
    m_section->setMobile(m_category == Rules::kMobile);
    m_estimateLabel->setText(wording(QStringLiteral("estimateField"), installation));
    // With a known source the line names it before the word "Editable"; without one it only says
    // that the amount can be changed.
    m_estimateSourceLine->setText(m_estimateSource.isEmpty() ? QStringLiteral("Editable estimate amount")
                                                             : m_estimateSource + QStringLiteral(" • Editable"));
    m_deliveryDateLabel->setText(wording(QStringLiteral("delivery-date"), installation));
    m_deliveryDateButton->setText(dayText(m_deliveryDate));
    m_technicianLabel->setText(appWeb ? QStringLiteral("Developer")
                                      : wording(QStringLiteral("technician-field"), installation));
    m_accessoriesLabel->setText(wording(QStringLiteral("accessoriesField"), installation));
    // The rules decide by category whether logins are offered. The fields learn of the new
    // category even while they are hidden, so they match it when they appear again.
    const bool logins = JobCardCredentialRules::supports(m_category);
    m_credentialSection->setVisible(logins);
    m_credentials->setCategory(m_category);

    m_loadingBar->setVisible(m_loading);
    // Entry is off while customers load or a save is running. The lock below is separate: it holds
    // the customer of a saved card, and a customer chosen by the prefill for as long as that one
    // is still chosen.
    m_customerFields->setEntryEnabled(!m_loading && !m_saving);
    m_customerFields->setLocked(m_held.has_value() || (m_prefillCustomerChosen && m_customer->isChosen()));
    // The status is trimmed and put in capitals before the comparison, so "Cancelled" counts as
    // well. A cancelled card can't be saved again, though it still counts as held and its document
    // buttons stay visible.
    const bool cancelled =
        m_held && RowValue::trimmedText(*m_held, QStringLiteral("job_status")).toUpper() == QLatin1String("CANCELLED");
    m_save->setEnabled(!m_saving && !m_loading && !cancelled);
    // A running save takes precedence over the other two texts. Otherwise the button offers an
    // update for a held card and a first save for a new one.
    m_save->setText(m_saving ? QStringLiteral("SAVING...")
                             : (m_held ? QStringLiteral("UPDATE JOB CARD") : QStringLiteral("SAVE JOB CARD")));
    m_save->setIcon(MaterialIcons::icon(m_held ? QStringLiteral("edit") : QStringLiteral("save"),
                                        ThemePalette::color(ThemeColor::OnPrimary)));
    // These four need a saved job card to work on, so they stay hidden until one is held.
    for (QPushButton *button : {m_previewButton, m_openButton, m_printButton, m_pdfButton})
        button->setVisible(m_held.has_value());
    m_workspaceAction->setEnabled(!m_saving);
    // During a save the form and its children ignore the mouse, so values can't be changed by
    // clicking. The top bar lies outside the form, which is why its workspace button is disabled
    // separately above.
    m_form->setAttribute(Qt::WA_TransparentForMouseEvents, m_saving);
    refreshMoney();
}

// Recomputes the amounts from the two text fields and repaints what depends on them. It runs on
// each keystroke and at the end of refresh, and touches nothing outside the money block.
void ServiceJobCardPage::refreshMoney()
{
    const double left = balance();
    const double estimated = estimate();
    // An estimate of zero clears and hides the formatted amount, so an untouched form doesn't show
    // a zero sum beside the field.
    m_estimateMoney->setText(estimated > 0.0 ? Rules::rupees(estimated) : QString());
    m_estimateMoney->setVisible(estimated > 0.0);
    m_balance->setText(Rules::rupees(left));
    // Zero already counts as settled: a balance of 0 gets the success colour and the check mark,
    // one of 500 the alert colour and the wallet.
    const bool settled = left <= 0.0;
    const ThemeColor tone = settled ? ThemeColor::Success : ThemeColor::Alert;
    m_balance->setStyleSheet(ThemePalette::textStyle(tone));
    m_balanceIcon->setPixmap(
        MaterialIcons::icon(settled ? QStringLiteral("check_circle") : QStringLiteral("account_balance_wallet"),
                            ThemePalette::color(tone))
            .pixmap(24, 24));
    // Keeps the result on the widget itself, where it can be read without interpreting the colour
    // or the icon.
    m_balanceBox->setProperty("settled", settled);
}

// The amounts are parsed from the text on each call and aren't cached, so estimate, advance and
// balance agree with what the fields show at that moment.
double ServiceJobCardPage::estimate() const
{
    return Rules::amount(m_estimate->text());
}

double ServiceJobCardPage::advance() const
{
    return Rules::amount(m_advance->text());
}

double ServiceJobCardPage::balance() const
{
    return Rules::balance(estimate(), advance());
}

// Ignores an empty or unknown category, so m_category stays one that the list offers. A real
// change also makes refresh read the next number for the new category, because that number is
// looked up per category.
void ServiceJobCardPage::setCategory(const QString &category)
{
    if (category.isEmpty() || !Rules::categories().contains(category))
        return;
    m_category = category;
    refresh();
}

void ServiceJobCardPage::setJobType(const QString &jobType)
{
    if (jobType.isEmpty() || !Rules::jobTypes().contains(jobType))
        return;
    m_jobType = jobType;
    // A new job type starts again from the first status. This also happens when the user picks the
    // same type once more, as the list reports that pick too.
    m_jobStatus = Rules::kNewReceived;
    refresh();
}

// Keeps only the day and sets the time to midnight, whereas the value from the constructor carries
// the time at which the form was opened.
void ServiceJobCardPage::setJobCardDate(const QDate &date)
{
    m_jobCardDate = QDateTime(date, QTime(0, 0));
    refresh();
}

// The midnight here isn't the delivery time; that stays in m_deliveryTime and survives a change of
// day.
void ServiceJobCardPage::setDeliveryDate(const QDate &date)
{
    m_deliveryDate = QDateTime(date, QTime(0, 0));
    refresh();
}

// Serves both the editor's signal and calls from code. An invalid time is dropped and the previous
// one kept. No refresh is needed, since the editor itself is what shows the time.
void ServiceJobCardPage::setDeliveryTime(const QTime &time)
{
    if (!time.isValid())
        return;
    m_deliveryTime = time;
    // The test ends the round trip: a time set by code changes the editor, whose signal calls this
    // method once more, and by then both are equal.
    if (m_deliveryTimeEdit->time() != time)
        m_deliveryTimeEdit->setTime(time);
}

// Stores the points on the page and passes them to the fields, so a pattern set by code is also
// the one displayed.
void ServiceJobCardPage::setPatternPoints(const QList<int> &points)
{
    m_pattern = points;
    m_credentials->setPattern(points);
}

} // namespace erp

#include "moc_service_job_card_page.cpp"
