/*
 * Builds an entry form from a module's field descriptions, checks the input and sends it to the
 * company server as a new record or as a PATCH. save() validates, collects values(), asks for
 * confirmation and stores the request in m_pending, which send() then transmits. When a write may
 * or may not have reached the server, m_uncertain locks the fields, and the next save goes
 * straight to send() with the same body and idempotency key. Code that changes m_busy, m_uncertain
 * or m_error while the form stays open must call applyState() afterwards to bring the widgets in
 * line. Two modules, recognised by path, add item rows or a payroll preview that has to precede
 * the save.
 */
#include "pages/server/server_module_form.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/v9_catalogue.h"
#include "models/server/v9_display_text.h"
#include "models/server/v9_esavai_totals.h"
#include "pages/server/esavai_item_rows.h"
#include "pages/server/server_customer_picker.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_module_list_page.h"
#include "pages/server/server_record_values.h"
#include "widgets/confirm_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/scrolling_form.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Put on a line of its own before the failure's message for as long as m_uncertain holds, so a
// later failure doesn't hide that the first outcome is still open.
const QString kUncertain = QStringLiteral("Save result is uncertain. Keep this form open and use Retry same save "
                                          "after reconnecting. The same request is protected against duplicates.");

// Upper and lower case don't matter. For any other scope the constructor takes the text as a
// branch name and fills it into an empty branch field of a new record.
bool allBranches(const OstrelServerSession &session)
{
    return session.user.branchScope.toLower() == QLatin1String("all branches");
}

// The text a field starts from or is compared with: an absent or null
// initial value counts as "".
QString initialText(const json &initial, const QString &key)
{
    const auto found = initial.is_object() ? initial.find(key.toStdString()) : initial.end();
    if (!initial.is_object() || found == initial.end() || found->is_null())
        return {};
    return V9DisplayText::textOf(*found);
}

// Decides which fields give the input method a number hint. The hint guides on-screen keyboards;
// whether the text is acceptable is still decided in validateAll().
bool numericKind(V9FieldType type)
{
    return type == V9FieldType::id || type == V9FieldType::money || type == V9FieldType::positiveMoney ||
           type == V9FieldType::wholeNumber;
}

} // namespace

// A record id makes this an edit, no id a new record; `initial` can supply starting values in both
// cases. The parameters are moved into the members, so the body reads m_module, m_initial and
// m_session instead.
ServerModuleForm::ServerModuleForm(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                                   V9Module module, std::optional<qint64> recordId, nlohmann::ordered_json initial,
                                   QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_client(std::move(client)),
      m_module(std::move(module)), m_recordId(recordId), m_initial(std::move(initial))
{
    setObjectName(QStringLiteral("v9-form"));
    QWidget *form = nullptr;
    QVBoxLayout *column =
        ScrollingForm::build(this, m_recordId ? QStringLiteral("Edit ") + m_module.title : m_module.title, &form);
    column->setSpacing(ThemePalette::kSpaceSmall);

    m_uncertainNote = new QLabel(
        QStringLiteral("Keep this form open until the save is confirmed. Reopening it would create a new request."),
        form);
    m_uncertainNote->setObjectName(QStringLiteral("v9-form-uncertain-note"));
    m_uncertainNote->setWordWrap(true);
    m_uncertainNote->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_uncertainNote->hide();
    column->addWidget(m_uncertainNote);

    // Read once, so that all fields start from the same day even if midnight passes while the form
    // is built.
    const QDate today = QDate::currentDate();
    for (const V9Field &field : std::as_const(m_module.fields)) {
        QString text = initialText(m_initial, field.key);
        if (text.isEmpty())
            text = field.defaultText.value_or(QString());
        // These fallbacks are for new records only: on an edit values() compares with the server's
        // value and would send a filled-in date or branch as a change. An optional date stays
        // empty.
        if (!m_recordId && text.isEmpty()) {
            if (field.type == V9FieldType::date && field.required)
                text = today.toString(QStringLiteral("yyyy-MM-dd"));
            else if (field.type == V9FieldType::month)
                text = today.toString(QStringLiteral("yyyy-MM"));
            else if (field.key == QLatin1String("branch") && !allBranches(m_session))
                text = m_session.user.branchScope;
        }
        buildControl(field, text, column);
    }

    // Other modules have no item rows, so each later use tests m_items first.
    if (isEsevai()) {
        m_items = new EsavaiItemRows(form);
        m_items->addRow();
        column->addWidget(m_items);
    }
    if (isPayroll()) {
        m_previewButton = new QPushButton(QStringLiteral("Preview payroll"), form);
        m_previewButton->setObjectName(QStringLiteral("v9-form-preview"));
        OutlinedButton::apply(m_previewButton);
        connect(m_previewButton, &QPushButton::clicked, this, &ServerModuleForm::previewPayroll);
        column->addWidget(m_previewButton, 0, Qt::AlignLeft);
        // Stays empty until previewPayroll() puts a view into it. clearPreview() removes that view
        // but keeps the holder and its layout for the next one.
        m_previewHolder = new QWidget(form);
        m_previewHolder->setObjectName(QStringLiteral("v9-form-preview-view"));
        auto *holder = new QVBoxLayout(m_previewHolder);
        holder->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_previewHolder);
    }

    m_errorLine = LoadState::errorLine(QStringLiteral("v9-form-error"), form);
    m_errorLine->setContentsMargins(0, ThemePalette::kSpaceSmall, 0, 0);
    column->addWidget(m_errorLine);
    m_progress = LoadState::busyBar(QStringLiteral("v9-form-progress"), form);
    column->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("Save to server"), form);
    m_save->setObjectName(QStringLiteral("v9-form-save"));
    FilledButton::apply(m_save, ThemeColor::Primary, QStringLiteral("cloud_upload"));
    connect(m_save, &QPushButton::clicked, this, &ServerModuleForm::save);
    buttons->addWidget(m_save);
    m_leave = new QPushButton(QStringLiteral("Leave without confirming"), form);
    m_leave->setObjectName(QStringLiteral("v9-form-leave"));
    OutlinedButton::apply(m_leave);
    m_leave->hide();
    connect(m_leave, &QPushButton::clicked, this, &ServerModuleForm::leaveUnconfirmed);
    buttons->addWidget(m_leave);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    // Must come after all widgets are built, since it sets the error line, the progress bar and
    // both buttons without testing them.
    applyState();
}

ServerModuleForm::~ServerModuleForm() = default;

bool ServerModuleForm::isPayroll() const
{
    return m_module.path == QLatin1String("staff/payrolls");
}

bool ServerModuleForm::isEsevai() const
{
    return m_module.path == QLatin1String("e-sevai/bills");
}

// Adds a caption, an input, an optional hint and a hidden message line, then records them in
// m_controls. A choice field gets a combo and every other type a line edit, never both;
// fieldText() and setFieldText() rely on that. Object names come from the key: "branch" gives
// "v9-field-branch", and its message line "v9-field-branch-message".
void ServerModuleForm::buildControl(const V9Field &field, const QString &text, QVBoxLayout *into)
{
    // `into` must already be installed in a widget, or this is null and the new widgets have no
    // parent.
    QWidget *form = into->parentWidget();
    const QString label = field.required ? field.label + QStringLiteral(" *") : field.label;
    Control control;
    control.field = field;
    auto *caption = new QLabel(label, form);
    caption->setObjectName(QStringLiteral("v9-field-") + field.key + QStringLiteral("-label"));
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    into->addWidget(caption);
    const QString name = QStringLiteral("v9-field-") + field.key;
    if (field.type == V9FieldType::choice) {
        control.combo = new QComboBox(form);
        control.combo->setObjectName(name);
        control.combo->setAccessibleName(label);
        QStringList items = field.choices;
        // A value the server holds that the list lacks still shows.
        if (!text.isEmpty() && !items.contains(text))
            items.append(text);
        control.combo->addItems(items);
        // Filling an empty combo selects its first item by itself. Index -1 undoes that, so a
        // field without a value doesn't look as if one had been chosen.
        control.combo->setCurrentIndex(text.isEmpty() ? -1 : static_cast<int>(items.indexOf(text)));
        control.choice = text;
        // The handler keeps the key and looks the control up when it runs: `control` is a local
        // that is copied into m_controls, and the list may move its elements as more fields are
        // appended. `activated` reports choices by the user, not changes made by setFieldText().
        const QString key = field.key;
        connect(control.combo, &QComboBox::activated, this, [this, key](int index) {
            Control *chosen = this->control(key);
            chosen->choice = chosen->combo->itemText(index);
            clearPreview();
        });
        caption->setBuddy(control.combo);
        into->addWidget(control.combo);
    } else {
        control.edit = new QLineEdit(text, form);
        control.edit->setObjectName(name);
        control.edit->setAccessibleName(label);
        control.edit->setPlaceholderText(label);
        if (numericKind(field.type))
            control.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited fires for typing but not for setText(), so code that fills fields has to
        // clear the preview itself, as lookUp() does.
        connect(control.edit, &QLineEdit::textEdited, this, &ServerModuleForm::clearPreview);
        caption->setBuddy(control.edit);
        auto *row = new QHBoxLayout;
        row->addWidget(control.edit, 1);
        if (field.lookup) {
            control.lookup = ServerListWidgets::iconButton(name + QStringLiteral("-lookup"), QStringLiteral("search"),
                                                           QStringLiteral("Select ") + field.label, form);
            const QString key = field.key;
            connect(control.lookup, &QToolButton::clicked, this, [this, key] { lookUp(key); });
            row->addWidget(control.lookup);
        }
        into->addLayout(row);
        QString hint;
        if (field.type == V9FieldType::date)
            hint = QStringLiteral("YYYY-MM-DD");
        else if (field.lookup)
            hint = QStringLiteral("Server ID or select a record");
        if (!hint.isEmpty()) {
            auto *hintLine = new QLabel(hint, form);
            hintLine->setObjectName(name + QStringLiteral("-hint"));
            hintLine->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
            into->addWidget(hintLine);
        }
    }
    control.message = new QLabel(form);
    control.message->setObjectName(name + QStringLiteral("-message"));
    control.message->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    control.message->hide();
    into->addWidget(control.message);
    // Appended last, when all pointers are set, because the list stores a copy. Its order is the
    // module's field order, which validateAll() and values() follow.
    m_controls.append(control);
}

// Returns null for a key the module doesn't have, which lookUp() also uses to ask whether a field
// exists. The pointer leads into m_controls and stays good only while the list isn't changed;
// appending happens during construction.
ServerModuleForm::Control *ServerModuleForm::control(const QString &key)
{
    for (Control &each : m_controls) {
        if (each.field.key == key)
            return &each;
    }
    return nullptr;
}

const ServerModuleForm::Control *ServerModuleForm::control(const QString &key) const
{
    for (const Control &each : m_controls) {
        if (each.field.key == key)
            return &each;
    }
    return nullptr;
}

// Gives the text as typed, untrimmed, and an empty text for an unknown key.
QString ServerModuleForm::fieldText(const QString &key) const
{
    const Control *found = control(key);
    if (!found)
        return {};
    return found->edit ? found->edit->text() : found->choice;
}

void ServerModuleForm::setFieldText(const QString &key, const QString &text)
{
    Control *found = control(key);
    if (!found)
        return;
    if (found->edit) {
        found->edit->setText(text);
        return;
    }
    found->choice = text;
    // An empty text that isn't among the items leaves the index at -1, which shows no selection.
    // Another unknown text is added at the end: with 3 items it becomes index 3.
    int index = found->combo->findText(text);
    if (index < 0 && !text.isEmpty()) {
        found->combo->addItem(text);
        index = found->combo->count() - 1;
    }
    found->combo->setCurrentIndex(index);
}

// Goes through all fields without stopping at the first failure, so one press of Save shows every
// message and removes those that no longer apply.
bool ServerModuleForm::validateAll()
{
    bool valid = true;
    for (const Control &each : std::as_const(m_controls)) {
        const std::optional<QString> message = each.field.validate(fieldText(each.field.key));
        each.message->setText(message.value_or(QString()));
        each.message->setVisible(message.has_value());
        valid = valid && !message;
    }
    // Tested apart from `valid`, so the item rows are checked even when a field above has already
    // failed.
    if (m_items && !m_items->validate())
        valid = false;
    return valid;
}

// Collects the body of a save. An edit skips each field whose trimmed text equals the initial one:
// if only the city was changed, the result has just the city's key. A new record has no such
// comparison.
nlohmann::ordered_json ServerModuleForm::values() const
{
    json values = json::object();
    for (const Control &each : m_controls) {
        const QString text = fieldText(each.field.key).trimmed();
        if (m_recordId && text == initialText(m_initial, each.field.key))
            continue;
        const std::string key = each.field.key.toStdString();
        // An empty field of a new record takes neither branch, so its key is left out of the body
        // altogether.
        if (!text.isEmpty()) {
            values[key] = each.field.value(text);
        } else if (m_recordId) {
            // Clearing a value on the server: ids and dates become null,
            // every other kind an empty text.
            const bool nullable = each.field.type == V9FieldType::id || each.field.type == V9FieldType::date;
            values[key] = nullable ? json(nullptr) : json("");
        }
    }
    // Added without comparing, so a form with item rows never yields an empty object and never
    // ends in "No changes to save."
    if (m_items)
        values["items"] = m_items->values();
    return values;
}

// Runs when an input changes, so that the figures being confirmed belong to the values on screen.
// Without m_preview, save() refuses a payroll until it is previewed again.
void ServerModuleForm::clearPreview()
{
    if (!m_preview)
        return;
    m_preview.reset();
    if (m_previewHolder) {
        // Direct children only: deleting a widget deletes what is inside it, so a list with nested
        // widgets as well would delete them twice.
        qDeleteAll(m_previewHolder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    }
}

void ServerModuleForm::previewPayroll()
{
    if (m_busy || m_uncertain || !validateAll())
        return;
    m_busy = true;
    m_error.clear();
    // The old figures go before the request starts. If it fails, no preview is left and the
    // payroll can't be posted on outdated numbers.
    clearPreview();
    applyState();
    OstrelRequestOptions options;
    options.query = {{QStringLiteral("staff_id"), fieldText(QStringLiteral("staff_id")).trimmed()},
                     {QStringLiteral("salary_month"), fieldText(QStringLiteral("salary_month")).trimmed()}};
    // With `this` as context the continuation runs in the form's thread and may touch widgets.
    // `self` is tested first in case the form was closed while the request was under way.
    QPointer<ServerModuleForm> self(this);
    m_client.v9Request(m_config, QStringLiteral("staff/payroll-preview"), m_session, QByteArrayLiteral("GET"), options)
        .then(this, [self](QFuture<json> done) {
            if (!self)
                return;
            // result() rethrows a failure stored in the future, so a failed request lands in the
            // catch below and not in the view.
            try {
                const json preview = done.result();
                self->m_preview = preview;
                auto *view = new ServerRecordValues(preview, self->m_previewHolder);
                self->m_previewHolder->layout()->addWidget(view);
            } catch (...) {
                self->m_error = ScreenFailure::shown(std::current_exception(),
                                                     QStringLiteral("The payroll preview could not be loaded."));
            }
            self->m_busy = false;
            self->applyState();
            // Emitted last, when m_busy is already down, so a listener may start the next request
            // from its handler.
            Q_EMIT self->requestFinished();
        });
}

// Chooses the question by module. Payroll names the previewed net salary, which save() has made
// sure exists. A path ending in "/cancel" changes the title only, while "/settle" gets a text of
// its own.
bool ServerModuleForm::confirmSave()
{
    const bool cancel = m_module.path.endsWith(QLatin1String("/cancel"));
    QString text;
    if (isPayroll())
        text = QStringLiteral("Post payroll with preview net salary ") +
               initialText(m_preview.value_or(json::object()), QStringLiteral("net_salary")) +
               QStringLiteral("? The server recalculates from current records.");
    else if (m_module.path.endsWith(QLatin1String("/settle")))
        text = QStringLiteral("Settle this fund and record the unspent remainder as returned?");
    else
        text = QStringLiteral("Save ") + m_module.title + QStringLiteral(" to the company server?");
    return ConfirmDialog::ask(this,
                              cancel ? QStringLiteral("Confirm cancellation") : QStringLiteral("Confirm server save"),
                              text, QStringLiteral("Back"), QStringLiteral("Confirm"));
}

void ServerModuleForm::save()
{
    if (m_busy)
        return;
    // While the outcome is uncertain, checking, collecting and confirming are all skipped:
    // m_pending already holds the request to repeat, and building another would make it a new one.
    if (!m_uncertain) {
        if (!validateAll())
            return;
        if (isPayroll() && !m_preview) {
            m_error = QStringLiteral("Preview payroll before posting.");
            applyState();
            return;
        }
        json valuesMap = values();
        if (valuesMap.empty()) {
            m_error = QStringLiteral("No changes to save.");
            applyState();
            return;
        }
        if (m_items && !V9EsavaiTotals::passes(m_items->totalsItems(), valuesMap)) {
            m_error = V9EsavaiTotals::message();
            applyState();
            return;
        }
        // The form can be destroyed while the question is open, so `self` is tested before any
        // member is used again.
        QPointer<ServerModuleForm> self(this);
        if (!confirmSave() || !self)
            return;
        // Some modules expect the fields one level down: {"a": 1} becomes {"values": {"a": 1}}
        // when wrapValues is set and is sent as it is otherwise.
        const json body = m_module.wrapValues ? json{{"values", valuesMap}} : valuesMap;
        m_pending.emplace(body);
    }
    send();
}

// Needs m_pending to be set. save() ensures it, either by filling it just before or because an
// uncertain failure left it in place.
void ServerModuleForm::send()
{
    m_busy = true;
    m_error.clear();
    applyState();
    OstrelRequestOptions options;
    options.writtenBody = m_pending->body();
    options.idempotencyKey = m_pending->idempotencyKey();
    // An edit is a PATCH to the record's own path, so "staff/payrolls" with id 7 becomes
    // "staff/payrolls/7". A new record goes to the module's path with the method the module names.
    const QByteArray method = m_recordId ? QByteArrayLiteral("PATCH") : m_module.createMethod.toLatin1();
    const QString path = m_recordId ? m_module.path + QLatin1Char('/') + QString::number(*m_recordId) : m_module.path;
    QPointer<ServerModuleForm> self(this);
    m_client.v9Request(m_config, path, m_session, method, options).then(this, [self](QFuture<json> done) {
        if (!self)
            return;
        try {
            done.result();
            // On success the stack takes the form away with the result true. Nothing may touch
            // `self` after that, so the handler returns without applyState() or requestFinished.
            self->m_busy = false;
            if (auto *stack = qobject_cast<PageStack *>(self->parentWidget()))
                stack->finish(self, true);
            return;
        } catch (const OstrelApiException &failure) {
            // Once set, the flag survives later failures: a retry that is plainly refused says
            // nothing about whether the first attempt was stored.
            self->m_uncertain = self->m_uncertain || failure.writing();
            self->m_error = self->m_uncertain ? kUncertain + QLatin1Char('\n') + failure.message() : failure.message();
        } catch (...) {
            const QString text =
                ScreenFailure::shown(std::current_exception(), QStringLiteral("The server record could not be saved."));
            self->m_error = self->m_uncertain ? kUncertain + QLatin1Char('\n') + text : text;
        }
        // After a definite failure the request is dropped and the fields unlock, so the next save
        // builds a fresh one from the corrected values. An uncertain one is kept for the retry.
        if (!self->m_uncertain)
            self->m_pending.reset();
        self->m_busy = false;
        self->applyState();
        Q_EMIT self->requestFinished();
    });
}

// The way out of an uncertain save without a confirmed result. It is refused while a retry is
// running, since that answer may still settle the matter.
void ServerModuleForm::leaveUnconfirmed()
{
    if (m_busy || !m_uncertain)
        return;
    QPointer<ServerModuleForm> self(this);
    const bool leave = ConfirmDialog::ask(
        this, QStringLiteral("Leave without confirming"),
        QStringLiteral("Leave this form? The save may already be on the server. Check the list before saving again; "
                       "a new save is a new request."),
        QStringLiteral("Stay"), QStringLiteral("Leave"));
    // The state is tested again because the form may have been closed, or a request started, while
    // the question was open.
    if (!leave || !self || m_busy)
        return;
    m_pending.reset();
    m_uncertain = false;
    // False tells the opener that no save was confirmed, where send() passes true.
    if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
        stack->finish(this, false);
}

// Opens a list for a field that has a lookup and copies the chosen row into the form. Refused
// while busy or uncertain, because the fields must keep matching the request that was sent.
void ServerModuleForm::lookUp(const QString &key)
{
    const Control *found = control(key);
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!found || !found->field.lookup || m_busy || m_uncertain || !stack)
        return;
    const QString lookup = *found->field.lookup;
    QPointer<ServerModuleForm> self(this);
    // Closing the list without a choice gives no result and leaves the form and its preview
    // untouched.
    const auto picked = [self, key, lookup](const std::optional<QVariant> &result) {
        if (!self || !result)
            return;
        const json row = result->value<json>();
        self->setFieldText(key, initialText(row, QStringLiteral("id")));
        self->clearPreview();
        const auto copy = [&](const char *field, const char *from) {
            const QString fieldKey = QString::fromLatin1(field);
            // A row without the value leaves the field as it was.
            if (self->control(fieldKey) && row.contains(from) && !row[from].is_null())
                self->setFieldText(fieldKey, initialText(row, QString::fromLatin1(from)));
        };
        // The chosen row can fill related fields too, where the module has them: a purchase also
        // brings its supplier and branch, and a customer's "name" goes into "customer_name".
        if (lookup == QLatin1String("purchases")) {
            copy("supplier_id", "supplier_id");
            copy("branch", "branch");
        } else if (lookup == QLatin1String("developer/products")) {
            copy("product_name", "product_name");
        } else if (lookup == QLatin1String("customers")) {
            copy("customer_name", "name");
        }
    };
    if (lookup == QLatin1String("customers")) {
        stack->push(new ServerCustomerPicker(m_config, m_session, m_client), picked);
        return;
    }
    const V9Module *target = V9Catalogue::find(lookup);
    if (!target)
        return;
    // A supplier already entered narrows the purchases on offer to that supplier; with the field
    // empty or absent no filter is set.
    QMap<QString, QString> filters;
    if (lookup == QLatin1String("purchases") && control(QStringLiteral("supplier_id")) &&
        !fieldText(QStringLiteral("supplier_id")).isEmpty())
        filters.insert(QStringLiteral("supplier_id"), fieldText(QStringLiteral("supplier_id")));
    stack->push(new ServerModuleListPage(m_config, m_session, *target, m_client, filters, true), picked);
}

// Inputs lock while a request runs and while a save is uncertain, so the screen keeps showing what
// was sent. Save locks only during a request: in the uncertain state it is the button that repeats
// it.
void ServerModuleForm::applyState()
{
    const bool locked = m_busy || m_uncertain;
    m_uncertainNote->setVisible(m_uncertain);
    for (const Control &each : std::as_const(m_controls)) {
        if (each.edit)
            each.edit->setEnabled(!locked);
        if (each.combo)
            each.combo->setEnabled(!locked);
        if (each.lookup)
            each.lookup->setEnabled(!locked);
    }
    if (m_items)
        m_items->setLocked(locked);
    if (m_previewButton)
        m_previewButton->setEnabled(!locked);
    m_errorLine->setText(m_error);
    m_errorLine->setVisible(!m_error.isEmpty());
    m_progress->setVisible(m_busy);
    m_save->setText(m_uncertain ? QStringLiteral("Retry same save") : QStringLiteral("Save to server"));
    m_save->setEnabled(!m_busy);
    m_leave->setVisible(m_uncertain);
    m_leave->setEnabled(!m_busy);
}

} // namespace erp

#include "moc_server_module_form.cpp"
