/*
 * Builds a form from the field list of a record kind and sends the result to the server, as a new
 * record or as the changes to an existing one. The field list, the initial texts and the inputs
 * share one order, so an index means the same field in all three. Saving reads the inputs,
 * validates them, builds a JSON body and waits for the answer without blocking. m_saving,
 * m_uncertain, m_allowed and m_error hold the state, and applyState must run after they change to
 * bring the widgets into line.
 */
#include "pages/server/server_master_edit_page.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_master_calls.h"
#include "data/api/ostrel_server_field.h"
#include "models/server/ostrel_json.h"
#include "pages/server/server_master_texts.h"
#include "widgets/app_bar.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace erp {

namespace {

constexpr int kFormWidth = 760;

// Shown when a save fails with something other than an OstrelApiException, which leaves open
// whether the server stored the record.
QString uncertainSave()
{
    return QStringLiteral("Save result could not be confirmed. Return to the list and search before saving again.");
}

// Keeps a typed or pasted text within the limit, as the line edit's own
// limit would, but leaves a longer text the form started with to its check
// (it may only shrink).
void limitTyping(QPlainTextEdit *edit, int limit)
{
    // Length of the last accepted text. It is shared because the connected lambda goes on using it
    // after this function has returned.
    auto previous = std::make_shared<qsizetype>(edit->toPlainText().size());
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit, previous] {
        const QString text = edit->toPlainText();
        // With a limit of 10 and a starting text of 14, deleting one character gives 13, which is
        // accepted as it is shorter than before. Typing one more gives 14 again, above both 10 and
        // 13, so the text is cut back to 13.
        if (text.size() <= limit || text.size() <= *previous) {
            *previous = text.size();
            return;
        }
        QTextCursor cursor = edit->textCursor();
        const int position = std::min(cursor.position(), limit);
        const QString kept = text.left(std::max<qsizetype>(limit, *previous));
        *previous = kept.size();
        // This emits textChanged again from inside the handler. The kept text is no longer than
        // the limit or *previous, so the nested call takes the accepting branch and the recursion
        // ends.
        edit->setPlainText(kept);
        // Replacing the text loses the cursor's place, so the cursor is fetched again and set
        // within the kept text.
        cursor = edit->textCursor();
        cursor.setPosition(std::min<int>(position, static_cast<int>(kept.size())));
        edit->setTextCursor(cursor);
    });
}

} // namespace

// The initial texts and the permission are read from m_record and m_session because the parameters
// have been moved from; those two members must therefore be declared before m_initial and
// m_allowed.
ServerMasterEditPage::ServerMasterEditPage(OstrelServerConfig config, OstrelServerSession session,
                                           OstrelServerMaster::Kind kind, OstrelApiClient client,
                                           std::optional<nlohmann::ordered_json> record, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_kind(kind),
      m_client(std::move(client)), m_record(std::move(record)), m_initial(initialTextsFor(kind, m_record)),
      m_allowed(OstrelServerMaster::allows(kind, m_session.user.role, m_session.user.permissions))
{
    setObjectName(QStringLiteral("server-master-edit-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar((m_record ? QStringLiteral("Edit Server ") : QStringLiteral("Add Server ")) +
                                    ServerMasterTexts::kind(kind),
                                this));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("master-form-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);

    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    auto *form = new QWidget(content);
    form->setMaximumWidth(kFormWidth);
    centre->addWidget(form, 1, Qt::AlignTop);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceTight);
    auto *heading = new QLabel(QStringLiteral("Save to Company Server"), form);
    heading->setObjectName(QStringLiteral("master-form-heading"));
    ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
    column->addWidget(heading);

    const QList<OstrelServerField> &fields = OstrelServerField::fieldsOf(kind);
    for (int i = 0; i < fields.size(); ++i) {
        const OstrelServerField &field = fields.at(i);
        auto *label = new QLabel(field.label + (field.required ? QStringLiteral(" *") : QString()), form);
        label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        column->addSpacing(ThemePalette::kSpaceTight);
        column->addWidget(label);
        Input input;
        const QString name = QStringLiteral("master-field-") + field.key;
        const bool multiLine = field.key == QLatin1String("address") || field.key == QLatin1String("notes");
        if (multiLine) {
            auto *edit = new QPlainTextEdit(form);
            edit->setObjectName(name);
            edit->setTabChangesFocus(true);
            // Set before the handlers are connected: limitTyping takes its starting length from
            // this text, and updateCounter would look up an entry of m_inputs that is not appended
            // yet.
            edit->setPlainText(m_initial.at(i));
            const int line = QFontMetrics(edit->font()).lineSpacing();
            // At a line spacing of 16 pixels, notes are at least 32 high and an address 16, and
            // both may grow to 48, each with a small space above and below.
            edit->setMinimumHeight((field.key == QLatin1String("notes") ? 2 : 1) * line +
                                   2 * ThemePalette::kSpaceSmall);
            edit->setMaximumHeight(3 * line + 2 * ThemePalette::kSpaceSmall);
            if (field.maxLength)
                limitTyping(edit, *field.maxLength);
            // Connected after the limiter, so by the time this handler runs the text has been cut
            // and the counter shows the kept length.
            connect(edit, &QPlainTextEdit::textChanged, this, [this, i] { updateCounter(i); });
            input.widget = edit;
            input.text = [edit] { return edit->toPlainText(); };
        } else {
            auto *edit = new QLineEdit(form);
            edit->setObjectName(name);
            // setText keeps a longer text than the limit; only typing is held to it.
            edit->setText(m_initial.at(i));
            if (field.maxLength) {
                const int limit = *field.maxLength;
                // textEdited fires for the user's edits but not for setText, so the correction
                // inside does not call this handler again.
                connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString &text) {
                    if (text.size() > limit) {
                        // Read before setText, which moves the cursor to the end.
                        const int position = std::min(edit->cursorPosition(), limit);
                        edit->setText(text.left(limit));
                        edit->setCursorPosition(position);
                    }
                });
            }
            // Only a hint for on-screen keyboards. Other characters can still be entered, and
            // validate judges them on saving.
            if (field.numeric)
                edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            connect(edit, &QLineEdit::returnPressed, this, &ServerMasterEditPage::save);
            // textChanged also fires for the setText in the limit handler above, so the counter
            // follows a cut as well.
            connect(edit, &QLineEdit::textChanged, this, [this, i] { updateCounter(i); });
            input.widget = edit;
            input.text = [edit] { return edit->text(); };
        }
        input.widget->setAccessibleName(field.label);
        column->addWidget(input.widget);
        auto *under = new QHBoxLayout;
        input.error = new QLabel(form);
        input.error->setObjectName(QStringLiteral("master-field-error-") + field.key);
        input.error->setTextFormat(Qt::PlainText);
        input.error->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
        input.error->hide();
        under->addWidget(input.error, 1);
        // Fields without a limit get no counter, and updateCounter skips them.
        if (field.maxLength) {
            input.counter = new QLabel(form);
            input.counter->setObjectName(QStringLiteral("master-field-counter-") + field.key);
            input.counter->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
            under->addWidget(input.counter, 0, Qt::AlignRight);
        }
        column->addLayout(under);
        // Must come before updateCounter, which finds the input by its index.
        m_inputs.append(input);
        updateCounter(i);
    }

    m_errorLabel = LoadState::errorLine(QStringLiteral("master-form-error"), form);
    column->addSpacing(ThemePalette::kSpaceSmall);
    column->addWidget(m_errorLabel);
    m_save = new QPushButton(form);
    m_save->setObjectName(QStringLiteral("master-save"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &ServerMasterEditPage::save);
    column->addWidget(m_save);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), form);
    m_cancel->setObjectName(QStringLiteral("master-cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ServerMasterEditPage::cancel);
    column->addWidget(m_cancel);
    column->addStretch(1);
    scroll->setWidget(content);
    applyState();
}

// Returns one text for each field, in field order. bodyFor later compares against these exact
// strings, so they must be the same ones the form is filled with.
QStringList ServerMasterEditPage::initialTextsFor(OstrelServerMaster::Kind kind,
                                                  const std::optional<nlohmann::ordered_json> &record)
{
    QStringList texts;
    for (const OstrelServerField &field : OstrelServerField::fieldsOf(kind)) {
        if (!record) {
            // A numeric field of a new record starts at "0" whatever its defaultText says; a null
            // number in an existing record is shown the same way.
            texts.append(field.numeric ? QStringLiteral("0") : field.defaultText);
            continue;
        }
        const nlohmann::ordered_json &value = OstrelJson::at(*record, field.key.toUtf8().constData());
        if (value.is_null())
            texts.append(field.numeric ? QStringLiteral("0") : QString());
        else
            texts.append(OstrelJson::textForm(value));
    }
    return texts;
}

nlohmann::ordered_json ServerMasterEditPage::bodyFor(OstrelServerMaster::Kind kind, const QStringList &texts,
                                                     const std::optional<QStringList> &initialTexts)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    const QList<OstrelServerField> &fields = OstrelServerField::fieldsOf(kind);
    for (int i = 0; i < fields.size() && i < texts.size(); ++i) {
        const OstrelServerField &field = fields.at(i);
        const QString &text = texts.at(i);
        // Untrimmed and exact: a changed blank counts as a change.
        if (initialTexts && i < initialTexts->size() && text == initialTexts->at(i))
            continue;
        const std::string key = field.key.toStdString();
        const QString trimmed = text.trimmed();
        if (!field.numeric)
            body[key] = trimmed.toStdString();
        else if (field.whole)
            body[key] = trimmed.toLongLong();
        else
            body[key] = trimmed.toDouble();
    }
    return body;
}

void ServerMasterEditPage::save()
{
    if (m_saving || m_uncertain || !m_allowed)
        return;
    const QList<OstrelServerField> &fields = OstrelServerField::fieldsOf(m_kind);
    QStringList texts;
    bool valid = true;
    // Goes through all inputs even after a failure, so that every message appears at once and
    // messages of corrected fields disappear.
    for (int i = 0; i < m_inputs.size(); ++i) {
        const Input &input = m_inputs.at(i);
        texts.append(input.text());
        const std::optional<QString> message = fields.at(i).validate(texts.last());
        input.error->setText(message.value_or(QString()));
        input.error->setVisible(message.has_value());
        valid = valid && !message;
    }
    if (!valid)
        return;
    // A new record passes no initial texts, so its untouched defaults are sent too.
    const nlohmann::ordered_json body =
        bodyFor(m_kind, texts, m_record ? std::optional<QStringList>(m_initial) : std::nullopt);
    // Nothing differs from the record, so no request is made. The form stays editable because
    // neither m_saving nor m_uncertain is set.
    if (body.empty()) {
        m_error = QStringLiteral("No changes to save.");
        applyState();
        return;
    }
    // Set before the request starts, so a second save or a cancel returns at once while this one
    // runs.
    m_saving = true;
    m_error.clear();
    applyState();
    // Called after m_saving has changed, here and again after a failed save.
    if (auto *bar = findChild<AppBar *>())
        bar->refreshBack();
    // The id comes from the record being edited; its absence marks the save as a new record.
    const std::optional<qint64> id =
        m_record ? std::optional<qint64>(OstrelJson::asInt(OstrelJson::at(*m_record, "id"))) : std::nullopt;
    QPointer<ServerMasterEditPage> self(this);
    // Passing the page as context runs the continuation in the page's thread, where it may touch
    // widgets.
    OstrelMasterCalls::saveMaster(m_config, m_kind, m_session, body, id)
        .then(this, [self](const QFuture<nlohmann::ordered_json> &done) {
            if (!self)
                return;
            try {
                // The value is not used. The call is there because it rethrows an exception stored
                // in the future, which is how failures reach the handlers below.
                done.result();
                self->m_saving = false;
                Q_EMIT self->saveFinished();
                if (auto *stack = qobject_cast<PageStack *>(self->parentWidget())) {
                    // Gives true to whoever pushed the form. The message is then shown on the
                    // stack, as the form itself is being closed.
                    stack->finish(self, true);
                    SnackBar::showSuccess(stack, QStringLiteral("Saved to the company server."));
                }
                return;
            } catch (const OstrelApiException &error) {
                // When writing() is true the form locks: save returns at once and applyState
                // disables the fields. Otherwise the message is shown and the user can correct and
                // save again.
                self->m_error = error.message();
                self->m_uncertain = error.writing();
            } catch (...) {
                // An unknown failure does not tell whether the record was written, so it is
                // treated as uncertain; a repeated save could create a second record.
                self->m_error = uncertainSave();
                self->m_uncertain = true;
            }
            self->m_saving = false;
            self->applyState();
            if (auto *bar = self->findChild<AppBar *>())
                bar->refreshBack();
            Q_EMIT self->saveFinished();
        });
}

// Refused only while a request runs. After an uncertain save it still works, so the user can go
// back and check.
void ServerMasterEditPage::cancel()
{
    if (m_saving)
        return;
    if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
        stack->back();
}

// Counts the untrimmed text, so 12 characters under a limit of 100 show as "12/100". A counter
// exists only where the field has a limit, so the fallback 0 is not reached.
void ServerMasterEditPage::updateCounter(int field)
{
    const Input &input = m_inputs.at(field);
    if (!input.counter)
        return;
    const OstrelServerField &rule = OstrelServerField::fieldsOf(m_kind).at(field);
    input.counter->setText(QString::number(input.text().size()) + QLatin1Char('/') +
                           QString::number(rule.maxLength.value_or(0)));
}

// Sets the widgets from the state and changes no state itself, so it can be called repeatedly.
// Missing permission disables only the save button; the fields stay open for typing.
void ServerMasterEditPage::applyState()
{
    const bool editable = !m_saving && !m_uncertain;
    for (const Input &input : m_inputs)
        input.widget->setEnabled(editable);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_save->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save to server"));
    MaterialIcons::setButtonIcon(m_save, m_saving ? QStringLiteral("hourglass_top") : QStringLiteral("save"),
                                 ThemePalette::color(ThemeColor::Primary), m_save->text());
    m_save->setEnabled(editable && m_allowed);
    m_cancel->setText(m_uncertain ? QStringLiteral("Back — check server records") : QStringLiteral("Cancel"));
    m_cancel->setEnabled(!m_saving);
}

} // namespace erp

#include "moc_server_master_edit_page.cpp"
