/*
 * Lets the user read, change and delete the login details the company server holds for one job
 * card. The first show starts _load(), which fills the fields; _save() sends the texts and the
 * pattern together, and _clear() deletes them after a question. Texts live in the input fields
 * alone, while the pattern is kept in m_pattern and copied to its field after each change. Reading
 * runs through m_load and writing through m_write, and applyState() turns the state of both into
 * what is visible and enabled.
 */
#include "pages/server/server_job_card_credential_editor.h"

#include "data/api/ostrel_job_card_calls.h"
#include "models/service/job_card_credential_rules.h"
#include "pages/server/server_job_card_detail_rules.h"
#include "pages/server/server_page_write.h"
#include "widgets/confirm_dialog.h"
#include "widgets/job_card_credential_input_fields.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/pattern_lock_field.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;
using Field = JobCardCredentialInputFields::Field;

} // namespace

// The category is trimmed once here, so identity() and the calls that depend on the category work
// with the same text.
ServerJobCardCredentialEditor::ServerJobCardCredentialEditor(OstrelServerConfig config, OstrelServerSession session,
                                                             OstrelApiClient client, qint64 jobCardId,
                                                             const QString &category, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_client(std::move(client)),
      m_jobCardId(jobCardId), m_category(category.trimmed())
{
    setObjectName(QStringLiteral("job-card-login-editor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceMedium);
    m_loadingText = new QLabel(QStringLiteral("Loading server login details..."), this);
    m_loadingText->setObjectName(QStringLiteral("job-card-login-loading"));
    m_loadingText->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(m_loadingText);

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceMedium);
    m_errorLabel = LoadState::errorLine(QStringLiteral("job-card-login-error"), m_content);
    column->addWidget(m_errorLabel);
    m_fields = new JobCardCredentialInputFields(m_content);
    m_fields->setCategory(m_category);
    // The field reports the drawn points, and they are stored before being handed back for
    // display. _save() sends m_pattern, so a pattern that was only shown and not stored would be
    // lost.
    m_fields->setPatternCallback([this](const QList<int> &points) {
        m_pattern = points;
        m_fields->setPattern(m_pattern);
    });
    column->addWidget(m_fields);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(ThemePalette::kSpaceMedium);
    m_save = new QPushButton(m_content);
    m_save->setObjectName(QStringLiteral("job-card-login-save"));
    m_save->setIcon(MaterialIcons::icon(QStringLiteral("save"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_save, &QPushButton::clicked, this, &ServerJobCardCredentialEditor::_save);
    buttons->addWidget(m_save);
    m_clearButton = new QPushButton(QStringLiteral("Clear"), m_content);
    m_clearButton->setObjectName(QStringLiteral("job-card-login-clear"));
    m_clearButton->setIcon(MaterialIcons::icon(QStringLiteral("delete"), ThemePalette::color(ThemeColor::Error)));
    m_clearButton->setFlat(true);
    // The selector repeats the object name given above; if one is renamed without the other, the
    // border and padding no longer apply.
    m_clearButton->setStyleSheet(QStringLiteral("QPushButton#job-card-login-clear { border: 1px solid %1; "
                                                "border-radius: 4px; padding: 6px 14px; }")
                                     .arg(ThemePalette::css(ThemeColor::Border)));
    connect(m_clearButton, &QPushButton::clicked, this, &ServerJobCardCredentialEditor::_clear);
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto *note =
        new QLabel(QStringLiteral("Passwords and patterns are kept encrypted on the company server."), m_content);
    note->setObjectName(QStringLiteral("job-card-login-note"));
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    ThemePalette::applyFont(note, ThemeFont::Fine, false);
    column->addWidget(note);
    layout->addWidget(m_content);
    m_load = new ServerPagedLoad(QStringLiteral("Server login details could not be loaded."), this);
    // The details are read once the editor shows; until then it waits.
    m_load->expectRead();
    m_load->showOn(nullptr, m_errorLabel);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerJobCardCredentialEditor::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerJobCardCredentialEditor::loadFinished);
    // Needs m_load, so the two have to be created in this order.
    m_write = new ServerPageWrite(m_load, this);
    connect(m_write, &ServerPageWrite::stateChanged, this, &ServerJobCardCredentialEditor::applyState);
    connect(m_write, &ServerPageWrite::finished, this, &ServerJobCardCredentialEditor::saveFinished);
    // Reads m_write through isSaving(), so it cannot be called before the write object exists.
    applyState();
}

ServerJobCardCredentialEditor::~ServerJobCardCredentialEditor()
{
    // The input fields are still alive here: Qt deletes child widgets in the QWidget destructor,
    // which runs after this body.
    emptyFields();
}

QString ServerJobCardCredentialEditor::identityOf(qint64 jobCardId, const QString &category)
{
    // Trimmed again because callers pass the category as the server wrote it: card 12 with " CCTV
    // " gives "12-CCTV", the same as with "CCTV".
    return QString::number(jobCardId) + QLatin1Char('-') + category.trimmed();
}

void ServerJobCardCredentialEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Together with m_shown this limits the automatic load to the first show, so coming
    // back later does not overwrite what the user has typed.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        _load();
    }
}

void ServerJobCardCredentialEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width of the whole window decides, not that of the editor, which is narrower by the
    // margins around it.
    m_fields->setCompact(window()->width() < PatternLockField::kNarrowWindowWidth);
}

void ServerJobCardCredentialEditor::emptyFields()
{
    // setText also drops the fields' undo history, which would keep the
    // old value (clear() is an undoable edit).
    for (int i = 0; i < JobCardCredentialInputFields::kFieldCount; ++i)
        m_fields->setText(static_cast<Field>(i), QString());
    // The pattern exists twice, here and in its field, and both copies have to be emptied.
    m_pattern.clear();
    m_fields->setPattern(m_pattern);
}

bool ServerJobCardCredentialEditor::isSaving() const
{
    return m_write->isWriting();
}

void ServerJobCardCredentialEditor::_load()
{
    if (!m_load->begin(true))
        return;
    m_load->follow<std::optional<json>>(
        OstrelJobCardCalls(m_client).loadJobCardCredentials(m_config, m_jobCardId, m_session),
        [this](const std::optional<json> &stored) {
            const ServerJobCardLoginTexts texts = ServerJobCardDetailRules::loginTextsOf(stored);
            // Texts and fields are matched by position alone: texts[0] belongs to the field with
            // value 0. _save() reads them back in the same order, so the order of Field,
            // loginTextsOf() and loginBody() has to change together.
            for (std::size_t i = 0; i < texts.size(); ++i)
                m_fields->setText(static_cast<Field>(i), texts[i]);
            m_pattern = ServerJobCardDetailRules::loginPatternOf(m_category, stored);
            m_fields->setPattern(m_pattern);
            return false;
        });
}

void ServerJobCardCredentialEditor::_save()
{
    // Loading blocks a save as well, because the fields may not hold the stored values yet and a
    // save sends all of them.
    if (isSaving() || isLoading())
        return;
    if (const std::optional<QString> refusal = JobCardCredentialRules::patternError(m_pattern)) {
        // The refusal ends a write that was not begun, so the message goes out through m_write
        // like that of a failed request while nothing is sent.
        m_write->end(*refusal);
        return;
    }
    ServerJobCardLoginTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = m_fields->text(static_cast<Field>(i));
    // Built from the fields before the write begins, so later changes to them cannot reach this
    // request.
    const json body = ServerJobCardDetailRules::loginBody(m_category, texts, m_pattern);
    m_write->begin();
    m_write->follow<json>(OstrelJobCardCalls(m_client).saveJobCardCredentials(m_config, m_jobCardId, m_session, body),
                          QStringLiteral("Server login details could not be saved."), [this](const json &) {
                              SnackBar::showSuccess(this, QStringLiteral("Server login details saved encrypted."),
                                                    4000);
                              m_write->end();
                          });
}

void ServerJobCardCredentialEditor::_clear()
{
    if (isSaving() || isLoading())
        return;
    // The question waits for the user while events go on being handled. In that time the detail
    // page may reload the card and delete this editor because the category changed.
    QPointer<ServerJobCardCredentialEditor> self(this);
    // One stray press must not erase a customer's recorder and phone
    // passwords, so the delete is asked for.
    const bool confirmed = ConfirmDialog::ask(this, QStringLiteral("Clear Login Details"),
                                              QStringLiteral("Delete the stored login details of this job card?"),
                                              QStringLiteral("Cancel"), QStringLiteral("Delete"));
    // The order matters: self is tested before the member m_write is touched, and begin() comes
    // last so that a cancelled question starts no write. It can still refuse at this point, and
    // then nothing is deleted.
    if (!self || !confirmed || !m_write->begin())
        return;
    // An answer of 200 means the server holds nothing for the card any more,
    // whether or not it held something before.
    m_write->follow<bool>(OstrelJobCardCalls(m_client).deleteJobCardCredentials(m_config, m_jobCardId, m_session),
                          QStringLiteral("Server login details could not be cleared."), [this](bool) {
                              // The fields are emptied after the server has confirmed; if the
                              // delete fails, they keep their contents.
                              emptyFields();
                              m_write->end();
                          });
}

void ServerJobCardCredentialEditor::applyState()
{
    const bool saving = isSaving();
    // The loading text and the content take turns. The error line is part of the content, so a
    // load error becomes visible when loading has ended.
    m_loadingText->setVisible(isLoading());
    m_content->setVisible(!isLoading());
    m_fields->setInputEnabled(!saving);
    m_save->setEnabled(!saving);
    m_clearButton->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save Login Details"));
}

} // namespace erp

#include "moc_server_job_card_credential_editor.cpp"
