#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_entry_parts.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QVBoxLayout>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

class QLabel;
class QPushButton;

namespace erp {

// What the server sale, quotation and purchase forms share about saving: one
// save at a time, a form that takes no second save once one is confirmed, and
// a form that locks when the outcome of its save cannot be confirmed (the
// creates carry no idempotency key, so a second press could file a second
// document). A locked form is left with "Back — check server records" or the
// back action; either closes it with false, so the opener reloads. A
// confirmed save closes it with true.
class ServerEntryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    bool isSaving() const { return m_saving; }
    // A save may have reached the server: nothing can be changed or saved.
    bool isLocked() const { return m_locked; }
    QString errorText() const { return m_error; }

    bool canGoBack() const override { return !m_saving; }
    std::optional<QVariant> backResult() const override;

    // Opens the product picker; the chosen product becomes a new line.
    void addProduct();
    // Appends a line for a product, as a product chosen in the picker does.
    virtual void appendProduct(const nlohmann::ordered_json &product) = 0;
    virtual void save() = 0;

Q_SIGNALS:
    // A save ended, whatever its outcome.
    void saveFinished();

protected:
    // `client` is the opener's; without one the form makes its own on first use.
    ServerEntryPage(OstrelServerConfig config, OstrelServerSession session, std::optional<OstrelApiClient> client,
                    QWidget *parent);

    const OstrelServerConfig &config() const { return m_config; }
    const OstrelServerSession &session() const { return m_session; }
    OstrelApiClient client();
    // Neither saving, nor saved, nor locked.
    bool editable() const { return !m_saving && !m_locked && !m_done; }

    // The form's own refusal: shown, nothing sent.
    void refuse(const QString &text);
    void startSaving();
    void saveConfirmed();
    void saveFailed(std::exception_ptr error);
    // Closes the form over its opener with this result.
    void finishWith(bool result);
    // The foot of the form: the error line, the save button that runs save()
    // and the way out of a locked form (hidden until then), named
    // "<prefix>-error", "<prefix>-save" and "<prefix>-check-records".
    void addFoot(QWidget *form, QVBoxLayout *column, const QString &prefix, const QString &saveText);
    // Shows the foot as the state above says.
    void showFoot();

    // Appends a line and its card under `column`. An edit in the card goes to
    // its line, the delete button takes both out, and either runs `changed`
    // (which also runs once now), so that the totals follow.
    template <typename Card, typename Line>
    void appendLine(QList<Card *> &cards, QList<Line> &lines, Line line, QVBoxLayout *column,
                    std::function<void()> changed)
    {
        lines.append(std::move(line));
        auto *card = new Card(
            [&cards, &lines, changed](Card *edited, typename Card::Field field, const QString &text) {
                const qsizetype at = cards.indexOf(edited);
                if (at < 0)
                    return;
                lines[at].setText(field, text);
                changed();
            },
            [this, &cards, &lines, changed](Card *removed) {
                if (!editable())
                    return;
                ServerEntryParts::removeLine(cards, lines, removed);
                changed();
            },
            column->parentWidget());
        cards.append(card);
        column->addWidget(card);
        card->bind(lines.constLast(), int(cards.size()) - 1);
        changed();
    }

    // Enables and fills the controls from the state above.
    virtual void applyState() = 0;

private:
    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    std::optional<OstrelApiClient> m_client;
    bool m_saving = false;
    bool m_locked = false;
    bool m_done = false;
    QString m_error;
    QString m_saveText;
    QLabel *m_errorLine = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_checkRecords = nullptr;
};

} // namespace erp
