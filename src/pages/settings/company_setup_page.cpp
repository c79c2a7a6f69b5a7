/*
 * Shows the company profile and its additional branches as one form, reads both from the local
 * database and writes them back together. The constructor builds the form once and then calls
 * load(), which fills the fields and makes one card for each branch that is not the head office.
 * The list of cards is the working copy: adding and removing change only the form until save()
 * checks everything, stores it and has the session reload its company configuration. First-time
 * setup uses the same form without a way back and ends through the completion callback, while the
 * normal page closes through leave().
 */
#include "pages/settings/company_setup_page.h"
#include "widgets/load_state.h"
#include "widgets/theme_palette.h"

#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "pages/settings/company_branch_card.h"
#include "pages/settings/company_form_field.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "widgets/form_keys.h"
#include "widgets/material_icons.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QToolButton>

namespace erp {

namespace {

struct ProfileField {
    const char *label;
    const char *key;
};

// The profile fields in screen order; from the address lines on they stand
// in pairs.
constexpr ProfileField kProfileFields[] = {
    {"Company / Business Name *", "business_name"},
    {"Address Line 1", "address_line1"},
    {"Address Line 2", "address_line2"},
    {"City / Town", "city"},
    {"District", "district"},
    {"State", "state"},
    {"PIN Code", "pin_code"},
    {"Contact Person", "contact_person"},
    {"Primary Mobile / Phone", "phone"},
    {"Alternate Mobile", "alternate_phone"},
    {"Email", "email"},
    {"GSTIN (optional)", "gstin"},
    {"PAN (optional)", "pan"},
    {"Company Logo Path (optional)", "logo_path"},
};

QLabel *boldLabel(const QString &text, ThemeFont size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    ThemePalette::applyFont(label, size, true);
    return label;
}

} // namespace

CompanySetupPage::CompanySetupPage(SessionContext &session, bool firstRun, std::function<void()> onCompleted,
                                   QWidget *parent)
    : QWidget(parent), m_session(session), m_firstRun(firstRun), m_onCompleted(std::move(onCompleted))
{
    setObjectName(QStringLiteral("company-setup-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("title-bar"));
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(12, 8, 12, 8);
    // First-time setup has no way back: the company must exist first.
    if (!m_firstRun) {
        m_backButton = new QToolButton(titleBar);
        MaterialIcons::setButtonIcon(m_backButton, QStringLiteral("arrow_back"),
                                     ThemePalette::color(ThemeColor::TextSecondary), QStringLiteral("\u2190"));
        m_backButton->setToolTip(QStringLiteral("Back"));
        connect(m_backButton, &QToolButton::clicked, this, [this] { leave(false); });
        titleRow->addWidget(m_backButton);
    }
    m_titleLabel =
        boldLabel(m_firstRun ? QStringLiteral("First-Time Company Setup") : QStringLiteral("Company Profile"),
                  ThemeFont::DialogTitle, titleBar);
    m_titleLabel->setObjectName(QStringLiteral("page-title"));
    titleRow->addWidget(m_titleLabel, 1);
    column->addWidget(titleBar);

    // Holds the form and switches between loading, error and content. Its state is also what
    // save() and focusFirstField() ask before they act, and its retry runs load() again.
    m_states = new LoadState(this);
    connect(m_states, &LoadState::retryRequested, this, &CompanySetupPage::load);

    m_formScroll = new QScrollArea(m_states);
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    buildForm();

    m_states->setContent(m_formScroll);
    column->addWidget(m_states, 1);

    // Comes last, because load() writes to the fields, the branch list and the state widget made
    // above.
    load();
}

CompanySetupPage::~CompanySetupPage() = default;

void CompanySetupPage::buildForm()
{
    auto *outer = new QWidget(m_formScroll);
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(16, 16, 16, 16);
    m_form = new QWidget(outer);
    // On a wide window the form stops growing here; applyWidth() uses the same limit when it
    // decides whether pairs fit side by side.
    m_form->setMaximumWidth(kMaxFormWidth);
    centre->addStretch(0);
    centre->addWidget(m_form, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *heading = boldLabel(m_firstRun ? QStringLiteral("Set Up Your Company") : QStringLiteral("Company Profile"),
                              ThemeFont::FormHeading, m_form);
    heading->setObjectName(QStringLiteral("form-heading"));
    auto *note = new QLabel(m_firstRun ? QStringLiteral("Enter the client business details. These details will be "
                                                        "used on invoices, reports and branch selections.")
                                       : QStringLiteral("Update the business identity used by this ERP installation."),
                            m_form);
    note->setObjectName(QStringLiteral("form-note"));
    note->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(note);

    auto *card = new QFrame(m_form);
    card->setObjectName(QStringLiteral("profile-card"));
    card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                                   ThemePalette::kSpaceMedium);
    cardColumn->addWidget(boldLabel(QStringLiteral("Main Company / Head Office"), ThemeFont::CardHeading, card));
    // The fields are made in table order, and the layout below picks them by index, so moving a
    // table entry moves it on the screen too.
    for (const ProfileField &entry : kProfileFields)
        m_fields.append(new CompanyFormField(QLatin1String(entry.label), QLatin1String(entry.key), card));
    field(QStringLiteral("business_name"))
        ->setRule(CompanyFormField::required(QStringLiteral("Company / Business Name is required")));
    field(QStringLiteral("gstin"))
        ->setRule(CompanyFormField::gstin(QStringLiteral("Enter a valid 15-character GSTIN")));
    field(QStringLiteral("pin_code"))->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    field(QStringLiteral("phone"))->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field(QStringLiteral("alternate_phone"))->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field(QStringLiteral("email"))->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    field(QStringLiteral("gstin"))->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    field(QStringLiteral("logo_path"))
        ->setHelperText(QStringLiteral("Logo file support can be configured later; leaving this blank is fine."));

    cardColumn->addWidget(m_fields.at(0));
    // Address lines, city and district, state and PIN, contact person and
    // phone, alternate mobile and e-mail, GSTIN and PAN.
    for (int i = 1; i + 1 < m_fields.size() - 1; i += 2) {
        // The first and the last field stand alone and the ones between are taken two at a time.
        // With 14 fields i runs 1, 3, 5, 7, 9, 11, which makes six pairs, the last being 11 and
        // 12, and leaves 13, the logo path, for the full row below. The number between must stay
        // even: with 15 fields, index 13 would be created but never placed in a layout.
        auto *pair = new QBoxLayout(QBoxLayout::LeftToRight);
        pair->addWidget(m_fields.at(i));
        pair->addWidget(m_fields.at(i + 1));
        cardColumn->addLayout(pair);
        m_pairs.append(pair);
    }
    cardColumn->addWidget(m_fields.constLast());
    column->addWidget(card);

    auto *branchHeader = new QHBoxLayout;
    auto *branchTexts = new QVBoxLayout;
    branchTexts->addWidget(boldLabel(QStringLiteral("Additional Branches"), ThemeFont::CardHeading, m_form));
    auto *branchNote =
        new QLabel(QStringLiteral("Optional. Head Office works automatically even when no branch is added."), m_form);
    branchNote->setWordWrap(true);
    branchTexts->addWidget(branchNote);
    branchHeader->addLayout(branchTexts, 1);
    auto *add = new QPushButton(QStringLiteral("ADD BRANCH"), m_form);
    add->setObjectName(QStringLiteral("add-branch"));
    OutlinedButton::apply(add, QStringLiteral("add"));
    connect(add, &QPushButton::clicked, this, &CompanySetupPage::addBranch);
    branchHeader->addWidget(add, 0, Qt::AlignTop);
    column->addLayout(branchHeader);

    // Kept apart from the form's main column so that new cards land between the branch header and
    // the save button.
    m_branchList = new QVBoxLayout;
    m_branchList->setSpacing(12);
    column->addLayout(m_branchList);

    m_saveButton = new QPushButton(m_form);
    m_saveButton->setObjectName(QStringLiteral("save-company"));
    m_saveButton->setIcon(MaterialIcons::icon(QStringLiteral("save"), ThemePalette::color(ThemeColor::OnPrimary)));
    m_saveButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 8px 16px; "
                                               "border-radius: 6px; } QPushButton:disabled { background: %3; }")
                                    .arg(ThemePalette::css(ThemeColor::Primary),
                                         ThemePalette::css(ThemeColor::OnPrimary),
                                         ThemePalette::css(ThemeColor::PrimaryLight)));
    connect(m_saveButton, &QPushButton::clicked, this, &CompanySetupPage::save);
    column->addWidget(m_saveButton);
    column->addStretch(1);
    // The button was made without a caption; this call gives it the one for first-time setup or
    // for later editing.
    setSaving(false);

    // Set only after the layouts are in place, as QScrollArea expects; the scroll area then owns
    // the widget.
    m_formScroll->setWidget(outer);
    // Enter goes straight to save() without passing the button, so a disabled button does not stop
    // it. The check at the start of save() does.
    FormKeys::submitOnEnter(this, [this] { save(); });
}

QString CompanySetupPage::title() const
{
    return m_titleLabel->text();
}

// Looks through the profile fields only; the fields of a branch are reached through its card. An
// unknown key answers null, and the callers here use the result unchecked, so their keys must
// stand in kProfileFields.
CompanyFormField *CompanySetupPage::field(const QString &key) const
{
    for (CompanyFormField *candidate : m_fields) {
        if (candidate->key() == key)
            return candidate;
    }
    return nullptr;
}

bool CompanySetupPage::isLoading() const
{
    return m_states->state() == LoadState::State::Loading;
}

QString CompanySetupPage::loadError() const
{
    return m_states->errorText();
}

void CompanySetupPage::load()
{
    m_states->showLoading();
    // Both reads go into locals and must succeed before a field or card is touched, so a failed
    // read leaves the form's values as they were.
    std::optional<Row> profile;
    Rows branches;
    try {
        CompanyStore store(DatabaseHelper::instance().database());
        profile = store.getCompanyProfile();
        branches = store.getCompanyBranches(false);
    } catch (const std::exception &error) {
        // A failed read must not leave the page spinning for ever.
        m_states->showErrorText(ScreenFailure::text(QStringLiteral("Could not load company details: "), error));
        return;
    }
    // Without a stored profile the fields keep what they hold, which on a fresh page is nothing.
    if (profile) {
        for (CompanyFormField *item : std::as_const(m_fields))
            item->setText(Lenient::toText(profile->value(item->key())));
    }
    // The old cards go first, or a second load would list every branch twice. Clearing the list
    // drops only the pointers; the cards themselves are deleted later by the event loop.
    for (CompanyBranchCard *card : std::as_const(m_branches)) {
        m_branchList->removeWidget(card);
        card->deleteLater();
    }
    m_branches.clear();
    for (const Row &row : std::as_const(branches)) {
        // The head office gets no card, so it is also not among the branches that save() hands to
        // the store.
        if (Lenient::toInt(row.value(QStringLiteral("is_head_office"))) == 1)
            continue;
        appendBranch()->loadFrom(row);
    }
    // The content state must be set before the focus call, which does nothing in any other state.
    m_states->showContent();
    focusFirstField();
}

void CompanySetupPage::focusFirstField()
{
    if (m_states->state() == LoadState::State::Content)
        field(QStringLiteral("business_name"))->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void CompanySetupPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page built before it was shown could not take the focus then.
    if (!m_shownOnce) {
        // Only the first showing moves the focus; when the page is shown again later, the user's
        // place in the form is kept.
        m_shownOnce = true;
        focusFirstField();
    }
}

void CompanySetupPage::focusFirstError()
{
    // Gathers the fields from top to bottom, the profile first and then the cards in list order,
    // so the first error found is the topmost one. It relies on validate() having run, because
    // errorText() is empty for a field whose message is not showing.
    QList<CompanyFormField *> inOrder = m_fields;
    for (const CompanyBranchCard *card : std::as_const(m_branches))
        inOrder += card->findChildren<CompanyFormField *>();
    for (CompanyFormField *candidate : std::as_const(inOrder)) {
        if (!candidate->errorText().isEmpty()) {
            candidate->lineEdit()->setFocus(Qt::OtherFocusReason);
            m_formScroll->ensureWidgetVisible(candidate);
            return;
        }
    }
}

// Shared by the add button and load(), so a stored branch and a new one are set up the same way.
// The new card is empty and active until the caller fills it.
CompanyBranchCard *CompanySetupPage::appendBranch()
{
    auto *card = new CompanyBranchCard(m_form);
    // The index is looked up at the moment of the click, because earlier removals shift the cards:
    // after the first of three is removed, the former third stands at index 1. A fixed index would
    // then remove the wrong one.
    connect(card, &CompanyBranchCard::removeRequested, this,
            [this](CompanyBranchCard *which) { removeBranch(static_cast<int>(m_branches.indexOf(which))); });
    m_branches.append(card);
    m_branchList->addWidget(card);
    renumberBranches();
    // The form may be narrow already, and without a resize nothing else would tell the new card.
    applyWidth();
    placeInTabOrder(card);
    return card;
}

void CompanySetupPage::placeInTabOrder(QWidget *card)
{
    // A card built after the form joins the window's tab chain at its end,
    // behind SAVE & CONTINUE: its fields move in just before the button.
    const auto takesTab = [](const QWidget *widget) {
        return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
    };
    // The focus chain is a ring, so one walk from the save button back to itself meets every
    // widget of the window. The card's tab stops are collected first, in chain order, because
    // setTabOrder() below rearranges the chain.
    QList<QWidget *> fields;
    for (QWidget *at = m_saveButton->nextInFocusChain(); at && at != m_saveButton; at = at->nextInFocusChain()) {
        if (card->isAncestorOf(at) && takesTab(at))
            fields.append(at);
    }
    // Walks back from the save button to the nearest tab stop outside the new card, passing over
    // labels and other widgets that take no Tab. With another card already listed, that is a stop
    // of the card above, so Tab follows the order on the screen.
    QWidget *previous = m_saveButton->previousInFocusChain();
    while (previous && previous != m_saveButton && (!takesTab(previous) || card->isAncestorOf(previous)))
        previous = previous->previousInFocusChain();
    // The walk came all the way round without finding a stop, so there is nothing to hang the
    // card's fields on.
    if (!previous || previous == m_saveButton)
        return;
    // Each field is hooked behind the one before it: with stops A and B the chain becomes
    // previous, A, B, and then goes on as before towards the save button.
    for (QWidget *field : std::as_const(fields)) {
        QWidget::setTabOrder(previous, field);
        previous = field;
    }
}

void CompanySetupPage::addBranch()
{
    appendBranch();
}

void CompanySetupPage::removeBranch(int index)
{
    // Also covers the -1 that indexOf() gives for a card no longer in the list.
    if (index < 0 || index >= m_branches.size())
        return;
    CompanyBranchCard *card = m_branches.takeAt(index);
    m_branchList->removeWidget(card);
    // Hidden at once, because deletion waits for the event loop. It has to wait: the call usually
    // comes from the click of a button inside this very card.
    card->hide();
    card->deleteLater();
    // Closes the gap in the titles: when Branch 1 of three goes, the other two become Branch 1 and
    // Branch 2.
    renumberBranches();
}

void CompanySetupPage::renumberBranches()
{
    for (int i = 0; i < m_branches.size(); ++i)
        m_branches.at(i)->setPosition(i + 1);
}

void CompanySetupPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void CompanySetupPage::applyWidth()
{
    // The 32 is the left and right margin of 16 each around the form. A page 600 wide leaves 568,
    // or kMaxFormWidth if that is less, and the result is compared with kPairWidth. Changing the
    // margins in buildForm() means changing this number too.
    const bool wide = std::min(width() - 32, kMaxFormWidth) >= kPairWidth;
    for (QBoxLayout *pair : std::as_const(m_pairs))
        pair->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (CompanyBranchCard *card : std::as_const(m_branches))
        card->setWide(wide);
}

void CompanySetupPage::keyPressEvent(QKeyEvent *event)
{
    const bool back = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (back) {
        if (!m_firstRun)
            leave(false);
        // The key is accepted on first-time setup as well, where it does nothing, so that it does
        // not travel on to a parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CompanySetupPage::setSaving(bool saving)
{
    // The flag and the button change together: the button blocks clicks, the flag blocks saves
    // started with Enter.
    m_saving = saving;
    m_saveButton->setEnabled(!saving);
    m_saveButton->setText(
        saving ? QStringLiteral("SAVING...")
               // "&&": a single "&" would mark a shortcut letter and vanish.
               : (m_firstRun ? QStringLiteral("SAVE && CONTINUE") : QStringLiteral("SAVE COMPANY DETAILS")));
}

// Works in a fixed order: field rules, then branch names, then the store, then the session. The
// first two return before anything is written, and the form keeps its input after a refusal or a
// failure.
void CompanySetupPage::save()
{
    if (m_saving || m_states->state() != LoadState::State::Content)
        return;
    bool valid = true;
    // These two are the profile fields that carry a rule. validate() stands left of && so that it
    // runs even after an earlier failure and every wrong field shows its message.
    for (const QString &key : {QStringLiteral("business_name"), QStringLiteral("gstin")})
        valid = field(key)->validate() && valid;
    for (CompanyBranchCard *card : std::as_const(m_branches))
        valid = card->validate() && valid;
    if (!valid) {
        focusFirstError();
        return;
    }

    QSet<QString> seen;
    for (const CompanyBranchCard *card : std::as_const(m_branches)) {
        // Names are compared trimmed and in lower case, so " North " and "north" count as the same
        // and "HEAD OFFICE" is refused. Inactive branches take part as well. An empty name cannot
        // get here, since the cards have passed their rules.
        const QString name = card->branchName().trimmed().toLower();
        if (name == QLatin1String("head office") || seen.contains(name)) {
            SnackBar::showError(this, QStringLiteral("Branch names must be unique. \"Head Office\" is reserved."),
                                kMessageMs);
            return;
        }
        seen.insert(name);
    }

    setSaving(true);
    QVariantMap profile;
    // The texts go to the store as typed; trimming above served only the comparison.
    for (const CompanyFormField *item : std::as_const(m_fields))
        profile.insert(item->key(), item->text());
    Rows branches;
    for (const CompanyBranchCard *card : std::as_const(m_branches))
        branches.append(card->toMap());
    try {
        DatabaseHelper &helper = DatabaseHelper::instance();
        CompanyStore(helper.database()).saveCompanyProfile(profile, branches);
        // Follows the save, so that the session reads the values just stored.
        m_session.reloadCompanyConfiguration(helper);
    } catch (const std::exception &error) {
        // The store's refusals read as their own sentence.
        QString text = ScreenFailure::text(error);
        for (const QString &kind : {QStringLiteral("Bad state: "), QStringLiteral("Invalid argument(s): ")}) {
            // Cuts out the marker wherever it stands and stops after the first kind found: "Bad
            // state: Name is taken" becomes "Name is taken".
            const qsizetype at = text.indexOf(kind);
            if (at >= 0) {
                text.remove(at, kind.size());
                break;
            }
        }
        SnackBar::showError(this, text, kMessageMs);
        // Lets the user correct the input and press save again.
        setSaving(false);
        return;
    }
    SnackBar::showSuccess(this, QStringLiteral("Company details saved successfully."), kMessageMs);
    // The button is put back before the callback runs, as that may move on to another page.
    setSaving(false);
    if (m_onCompleted) {
        // Sign-in's action replaces this page with the dashboard.
        const std::function<void()> completed = m_onCompleted;
        completed();
    }
    // On first-time setup moving on is left to the callback alone.
    if (!m_firstRun)
        leave(true);
}

// Announces the closing and then pops the page from the nearest PageStack above it. Outside such a
// stack only the signal is sent, and the receiver has to do the rest.
void CompanySetupPage::leave(bool saved)
{
    if (m_firstRun)
        return;
    Q_EMIT closeRequested(saved);
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(ancestor)) {
            QWidget *top = stack->top();
            // The depth check keeps the bottom page of the stack. The top must be this page or a
            // widget holding it, so if a receiver of closeRequested has already changed the top,
            // no other page is popped.
            if (stack->depth() > 1 && (top == this || (top && top->isAncestorOf(this))))
                stack->pop();
            return;
        }
    }
}

} // namespace erp

#include "moc_company_setup_page.cpp"
