/*
 * Shows and edits the stored login details of one job card. setJobCard() records the card and
 * category, and for a different card empties the fields and calls load(), which reads through the
 * credential store and its cipher and fills the fields that belong to the category. save() takes
 * the same fields back, adds the job card number and writes them through the same store. Both
 * report their progress through m_loading, m_saving and m_loadError, and refresh() turns those
 * flags into what is visible and enabled, so it has to be called after each change to them.
 */
#include "pages/services/service_job_card_credential_editor.h"

#include "database/service/service_job_card_credential_store.h"
#include "database/service/service_job_card_store.h"
#include "models/service/job_card_credential_rules.h"
#include "services/service/job_card_credential_cipher.h"
#include "utils/row_value.h"
#include "widgets/job_card_credential_input_fields.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

using Field = JobCardCredentialInputFields::Field;

// These texts are compared exactly, including case, with the trimmed category to choose which
// fields are filled and read. A supported category that matches neither is handled as the mobile
// one.
const QString kCctv = QStringLiteral("CCTV");
const QString kComputer = QStringLiteral("Computer & Laptop");

} // namespace

// Builds three boxes in one column: the loading text, the error with its retry button, and the
// fields with SAVE. refresh() decides which of them is shown.
ServiceJobCardCredentialEditor::ServiceJobCardCredentialEditor(SessionContext &session, Database &database,
                                                               QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("job-card-credential-editor"));
    m_loadingText = new QLabel(QStringLiteral("Loading login details..."), this);
    m_loadingText->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));

    m_errorBox = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_errorText = new QLabel(m_errorBox);
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_retry = new QPushButton(QStringLiteral("RETRY LOGIN DETAILS"), m_errorBox);
    MaterialIcons::setButtonIcon(m_retry, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("RETRY LOGIN DETAILS"));
    m_retry->setText(QStringLiteral("RETRY LOGIN DETAILS"));
    errorLayout->addWidget(m_errorText);
    errorLayout->addWidget(m_retry, 0, Qt::AlignLeft);

    m_content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(ThemePalette::kSpaceMedium);
    m_fields = new JobCardCredentialInputFields(m_content);
    // The drawn pattern is kept in m_pattern, which is what save() checks and writes, and is then
    // given back to the fields so that both hold the same points.
    m_fields->setPatternCallback([this](const QList<int> &points) {
        m_pattern = points;
        m_fields->setPattern(m_pattern);
    });
    m_save = new QPushButton(QStringLiteral("SAVE LOGIN DETAILS"), m_content);
    m_save->setObjectName(QStringLiteral("save-login-details-button"));
    MaterialIcons::setButtonIcon(m_save, QStringLiteral("save"), ThemePalette::color(ThemeColor::OnPrimary),
                                 QStringLiteral("SAVE LOGIN DETAILS"));
    m_save->setText(QStringLiteral("SAVE LOGIN DETAILS"));
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 8px; }"
                                         "QPushButton:disabled { background: %3; }")
                              .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary),
                                   ThemePalette::css(ThemeColor::TextMuted)));
    auto *note = new QLabel(QStringLiteral("All fields are optional. Empty fields are allowed. Passwords and "
                                           "patterns are encrypted in the local ERP database."),
                            m_content);
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    contentLayout->addWidget(m_fields);
    contentLayout->addWidget(m_save);
    contentLayout->addWidget(note);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_loadingText);
    layout->addWidget(m_errorBox);
    layout->addWidget(m_content);

    connect(m_retry, &QPushButton::clicked, this, &ServiceJobCardCredentialEditor::load);
    connect(m_save, &QPushButton::clicked, this, &ServiceJobCardCredentialEditor::save);
    refresh();
}

// The category and the editable flag are stored first because load() uses the category to choose
// the fields and refresh() uses the flag. For the same card nothing is read again, so this call
// does not replace entries with the stored ones.
void ServiceJobCardCredentialEditor::setJobCard(qint64 jobCardId, const QString &category, bool editable)
{
    const bool otherCard = jobCardId != m_jobCardId;
    m_category = category.trimmed();
    m_editable = editable;
    m_fields->setCategory(m_category);
    if (otherCard) {
        m_jobCardId = jobCardId;
        clearFields();
        load();
        return;
    }
    refresh();
}

void ServiceJobCardCredentialEditor::setCompact(bool compact)
{
    m_fields->setCompact(compact);
}

// Setting the id to 0 makes the next setJobCard() with a real id count as another card, so
// reopening the same card loads its details afresh.
void ServiceJobCardCredentialEditor::clear()
{
    clearFields();
    m_jobCardId = 0;
    m_category.clear();
    m_loadError.clear();
    m_loading = false;
    m_fields->setCategory(m_category);
    refresh();
}

bool ServiceJobCardCredentialEditor::isShowingFields() const
{
    // isHidden() tells whether the box itself was hidden by refresh(), so the answer is right even
    // while the surrounding sheet is not on screen; isVisible() would then be false.
    return !m_content->isHidden();
}

// Reads the details in one blocking call. Without a positive id or a supported category the store
// is not touched.
void ServiceJobCardCredentialEditor::load()
{
    if (m_jobCardId <= 0 || !JobCardCredentialRules::supports(m_category)) {
        m_loading = false;
        refresh();
        return;
    }
    m_loading = true;
    // The old failure is dropped before the new attempt, otherwise a successful retry would still
    // show the error box in place of the fields.
    m_loadError.clear();
    refresh();
    try {
        ServiceJobCardCredentialStore store(m_database, JobCardCredentialCipher::instance(m_session));
        const std::optional<ServiceJobCardCredential> details = store.load(m_jobCardId);
        // Emptied only after the store has answered, so the fields hold nothing from before. A
        // card with no stored details simply keeps them empty.
        clearFields();
        if (details) {
            // username and password are shared by the categories: for CCTV they are the DVR login,
            // for a computer its own login, and otherwise password alone holds the mobile PIN.
            // save() must use the same mapping.
            if (m_category == kCctv) {
                m_fields->setText(Field::DvrUserId, details->username);
                m_fields->setText(Field::DvrPassword, details->password);
                m_fields->setText(Field::VideoPassword, details->videoEncryptionPassword);
                m_fields->setText(Field::CctvMobileLoginId, details->cctvMobileLoginId);
                m_fields->setText(Field::CctvMobileLoginPassword, details->cctvMobileLoginPassword);
            } else if (m_category == kComputer) {
                m_fields->setText(Field::ComputerLoginId, details->username);
                m_fields->setText(Field::ComputerPassword, details->password);
            } else {
                m_fields->setText(Field::MobilePin, details->password);
            }
            m_pattern = details->pattern;
            m_fields->setPattern(m_pattern);
        }
    } catch (const std::exception &error) {
        // The sentence names no value: the store and the cipher never put
        // one in their failures.
        m_loadError = ScreenFailure::text(kLoadFailed, error);
        qWarning("Job card %lld login details could not be loaded: %s", static_cast<long long>(m_jobCardId),
                 error.what());
    }
    // Reached after success and failure alike, since the exception is caught above; refresh() then
    // shows either the fields or the error.
    m_loading = false;
    refresh();
}

// Does nothing while a save is running, without a card or when not editable, so a direct call is
// held to the same limits as the button.
void ServiceJobCardCredentialEditor::save()
{
    if (m_saving || m_jobCardId <= 0 || !m_editable)
        return;
    // The pattern is checked before m_saving is set, so a refusal can return without any state to
    // undo.
    if (const std::optional<QString> refusal = JobCardCredentialRules::patternError(m_pattern)) {
        SnackBar::showError(this, *refusal);
        return;
    }
    // The editor may be destroyed while the save runs. The pointer becomes null in that case, and
    // no message or member may be touched afterwards.
    QPointer<ServiceJobCardCredentialEditor> self(this);
    m_saving = true;
    refresh();
    try {
        ServiceJobCardCredential details;
        const bool cctv = m_category == kCctv;
        details.username = m_fields->text(cctv ? Field::DvrUserId : Field::ComputerLoginId);
        // The mirror of load(): the DVR password for CCTV, the computer password for a computer,
        // and the mobile PIN for the rest.
        details.password = m_fields->text(cctv                      ? Field::DvrPassword
                                          : m_category == kComputer ? Field::ComputerPassword
                                                                    : Field::MobilePin);
        details.videoEncryptionPassword = m_fields->text(Field::VideoPassword);
        details.cctvMobileLoginId = m_fields->text(Field::CctvMobileLoginId);
        details.cctvMobileLoginPassword = m_fields->text(Field::CctvMobileLoginPassword);
        details.pattern = m_pattern;
        // The number is looked up from the card's own row. It is empty when no row is found, and a
        // failing lookup is reported like a failed save.
        const std::optional<Row> card = ServiceJobCardStore(m_database).getServiceJobCard(m_jobCardId);
        const QString number = card ? RowValue::trimmedText(*card, QStringLiteral("job_card_number")) : QString();
        ServiceJobCardCredentialStore store(m_database, JobCardCredentialCipher::instance(m_session));
        store.save(m_jobCardId, number, m_category, details);
        if (self)
            SnackBar::showSuccess(this, QStringLiteral("Job Card login details saved."), 4000);
    } catch (const std::exception &error) {
        if (self)
            ScreenFailure::show(this, QStringLiteral("Could not save login details: "), error);
    }
    if (!self)
        return;
    m_saving = false;
    refresh();
}

// The pattern lives both in m_pattern and in the fields. Both must be cleared, or the next save
// could write the previous card's pattern.
void ServiceJobCardCredentialEditor::clearFields()
{
    m_fields->clearTexts();
    m_pattern.clear();
    m_fields->setPattern(m_pattern);
}

// At most one of the three boxes is visible, with loading first, then the error, then the fields.
// A supported category with m_loading false and a failure text shows only the error box; an
// unsupported category shows none.
void ServiceJobCardCredentialEditor::refresh()
{
    const bool supported = JobCardCredentialRules::supports(m_category);
    m_loadingText->setVisible(supported && m_loading);
    m_errorBox->setVisible(supported && !m_loading && !m_loadError.isEmpty());
    m_errorText->setText(m_loadError);
    m_content->setVisible(supported && !m_loading && m_loadError.isEmpty());
    m_fields->setInputEnabled(m_editable && !m_saving);
    m_save->setEnabled(m_editable && !m_saving);
    m_save->setText(m_saving ? QStringLiteral("SAVING...") : QStringLiteral("SAVE LOGIN DETAILS"));
}

} // namespace erp

#include "moc_service_job_card_credential_editor.cpp"
