/*
 * Downloads one page per entity in a fixed order, then product identities, then serial inventory.
 * The steps form a chain of callbacks in which each starts the next only after its own page is
 * applied, and the callbacks are what keeps the phase alive. Exceptions in them end up in the one
 * promise, except that a 403 skips a step that has a skip callback. After each answer the session
 * is checked again; if it has changed, the page is dropped and control moves on to the later
 * steps, whose own checks lead to the end.
 */
#include "services/sync/sync_download_phase.h"

#include "data/api/ostrel_api_exception.h"
#include "database/sqlite/database.h"
#include "database/sync/offline_download_store.h"
#include "utils/erp_error.h"

namespace erp {

namespace {

using json = nlohmann::ordered_json;
using Query = QList<QPair<QString, QString>>;

// Only a 403 from the API counts. Network failures and local errors give false, so get() and
// whenApplied() rethrow them.
bool isForbidden(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &api) {
        return api.statusCode() == 403;
    } catch (...) {
        return false;
    }
}

} // namespace

// The position is the download order: the "customer" page is applied before "sale" is requested,
// and "sale" before "payment". Each name is also sent to the server, compared with its answer and
// used as the cursor's name, so renaming one affects all three.
const QStringList &SyncDownloadPhase::entityOrder()
{
    static const QStringList order = {
        QStringLiteral("customer"),
        QStringLiteral("product"),
        QStringLiteral("supplier"),
        QStringLiteral("staff"),
        QStringLiteral("fund"),
        QStringLiteral("purchase-order"),
        QStringLiteral("purchase"),
        QStringLiteral("job"),
        QStringLiteral("sale"),
        QStringLiteral("loan"),
        QStringLiteral("payment"),
        QStringLiteral("supplier-payment"),
        QStringLiteral("loan-payment"),
        QStringLiteral("monthly"),
        QStringLiteral("target"),
        QStringLiteral("expense"),
        QStringLiteral("journal"),
        QStringLiteral("attendance"),
        QStringLiteral("staff-advance"),
        QStringLiteral("payroll"),
        QStringLiteral("fund-entry"),
        QStringLiteral("quotation"),
        QStringLiteral("crm"),
        QStringLiteral("crm-status"),
        QStringLiteral("crm-followup"),
        QStringLiteral("crm-visit"),
        QStringLiteral("crm-conversion"),
        QStringLiteral("after"),
        QStringLiteral("after-reminder"),
        QStringLiteral("after-call"),
        QStringLiteral("after-conversion"),
    };
    return order;
}

// Without an entity list from the server m_entities stays unset, which accepted() takes as
// everything allowed. An empty list is different and allows nothing. Elements that are not text
// are passed over: ["sale", 5] leaves "sale".
SyncDownloadPhase::SyncDownloadPhase(QObject *context, Inputs inputs) : m_context(context), m_in(std::move(inputs))
{
    const json &caps = m_in.capabilities;
    if (caps.is_object() && caps.contains("entities") && caps.at("entities").is_array()) {
        QStringList names;
        for (const json &name : caps.at("entities")) {
            if (name.is_string()) {
                names << QString::fromStdString(name.get<std::string>());
            }
        }
        m_entities = names;
    }
}

// The local pointer is the only owner at first; each pending callback then holds its own. The
// promise is started before the first step because that step can already finish it.
QFuture<void> SyncDownloadPhase::run(QObject *context, Inputs inputs)
{
    std::shared_ptr<SyncDownloadPhase> phase(new SyncDownloadPhase(context, std::move(inputs)));
    phase->m_done.start();
    QFuture<void> done = phase->m_done.future();
    phase->guarded([&] {
        // Every download store refuses to write for another pair of users.
        OfflineDownloadStore(*phase->m_in.database)
            .bindUser(phase->m_in.context.sessionUserId, phase->m_in.context.connectedUserId);
        phase->nextEntity(0);
    });
    return done;
}

// A flag that is missing or not a boolean counts as off, so the step that depends on it is
// skipped.
bool SyncDownloadPhase::on(const char *key) const
{
    const json &caps = m_in.capabilities;
    return caps.is_object() && caps.contains(key) && caps.at(key).is_boolean() && caps.at(key).get<bool>();
}

bool SyncDownloadPhase::accepted(const QString &entity) const
{
    return !m_entities || m_entities->contains(entity);
}

// The futures returned by then() are dropped, so callback bodies run in here to bring their
// exceptions to the caller's future.
void SyncDownloadPhase::guarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        finish(std::current_exception());
    }
}

// The first outcome stands; a later call changes nothing.
void SyncDownloadPhase::finish(std::exception_ptr error)
{
    if (m_done.future().isFinished()) {
        return;
    }
    if (error) {
        m_done.setException(error);
    }
    m_done.finish();
}

// after_id is 0 when no position is stored, and upper_id is sent only when the store holds one. A
// cursor of 40 with upper 90 gives after_id=40 and upper_id=90; with a null upper only after_id=40
// is sent.
Query SyncDownloadPhase::cursorQuery(const QString &name) const
{
    const Row state = OfflineDownloadStore(*m_in.database).state(name);
    Query query{{QStringLiteral("after_id"), QString::number(state.value(QStringLiteral("cursor")).toLongLong())}};
    const QVariant upper = state.value(QStringLiteral("upper_id"));
    if (!upper.isNull()) {
        query.append({QStringLiteral("upper_id"), QString::number(upper.toLongLong())});
    }
    return query;
}

// Continues with `then` on an answer and with `skipped` on a 403. An empty `skipped` makes the 403
// an ordinary error that ends the phase. The answer is passed as a mutable reference so that
// `then` may move it on.
void SyncDownloadPhase::get(const QString &path, const Query &query, std::function<void(json &)> then,
                            std::function<void()> skipped)
{
    OstrelRequestOptions options;
    options.query = query;
    auto self = shared_from_this();
    m_in.client.v9Request(m_in.config, path, m_in.session, "GET", options)
        .then(m_context, [self, then = std::move(then), skipped = std::move(skipped)](QFuture<json> answered) {
            self->guarded([&] {
                json answer;
                try {
                    answer = answered.result();
                } catch (...) {
                    if (skipped && isForbidden(std::current_exception())) {
                        skipped();
                        return;
                    }
                    throw;
                }
                // Stands outside the try, so an exception from `then` is never mistaken for a
                // forbidden download.
                then(answer);
            });
        });
}

// Treats the applier's future as get() treats the answer: a 403 raised while applying also leads
// to `skipped` when one was given.
void SyncDownloadPhase::whenApplied(QFuture<void> applied, std::function<void()> then, std::function<void()> skipped)
{
    auto self = shared_from_this();
    applied.then(m_context, [self, then = std::move(then), skipped = std::move(skipped)](QFuture<void> done) {
        self->guarded([&] {
            try {
                // The future is already finished here, so this does not block; it rethrows the
                // exception stored by the applier.
                done.waitForFinished();
            } catch (...) {
                if (skipped && isForbidden(std::current_exception())) {
                    skipped();
                    return;
                }
                throw;
            }
            then();
        });
    });
}

// Entities the server does not accept are passed over without a request. At the end of the list,
// or once the session has ended, control goes to productIdentities() rather than finish(), because
// the phase ends successfully only through serialInventory().
void SyncDownloadPhase::nextEntity(int index)
{
    if (index >= entityOrder().size()) {
        productIdentities();
        return;
    }
    const QString entity = entityOrder().at(index);
    m_in.setStage(QStringLiteral("download-") + entity);
    if (!accepted(entity)) {
        nextEntity(index + 1);
        return;
    }
    if (!m_in.context.stillCurrent()) {
        productIdentities();
        return;
    }
    // Loans and payments can have an extra step before their page. It needs both the server's flag
    // and a registered applier; otherwise the page is fetched directly.
    if (entity == QLatin1String("loan") && on("loan_identities") && m_in.stores.loanIdentities()) {
        preStep(index, QStringLiteral("offline-sync/loan-identities"), m_in.stores.loanIdentities(), QString());
    } else if (entity == QLatin1String("payment") && on("esavai_download") && m_in.stores.esavaiBills()) {
        preStep(index, QStringLiteral("offline-sync/esavai-download"), m_in.stores.esavaiBills(),
                QStringLiteral("esavai"));
    } else {
        fetchEntity(index);
    }
}

// Runs the extra step and then fetches the entity's own page, also when the step is forbidden. An
// empty cursorName means the step has no stored position: no cursor is sent and none is saved.
void SyncDownloadPhase::preStep(int index, const QString &path, const std::shared_ptr<DownloadPageApplier> &applier,
                                const QString &cursorName)
{
    Query query{{QStringLiteral("device_id"), m_in.deviceId}};
    if (!cursorName.isEmpty()) {
        query.append(cursorQuery(cursorName));
    }
    auto self = shared_from_this();
    const auto skipToPage = [self, index] { self->fetchEntity(index); };
    get(
        path, query,
        [self, index, applier, cursorName, skipToPage](const json &page) {
            if (!self->m_in.sameUserCurrent()) {
                self->productIdentities();
                return;
            }
            self->whenApplied(
                applier->apply(*self->m_in.database, page, self->m_in.context),
                [self, index, cursorName, page] {
                    // The position moves only after the page was applied for a user who is still
                    // current. Otherwise the same page is asked for again next time.
                    if (!cursorName.isEmpty() && self->m_in.sameUserCurrent()) {
                        OfflineDownloadStore(*self->m_in.database).pageCommitted(cursorName, page);
                    }
                    self->fetchEntity(index);
                },
                skipToPage);
        },
        skipToPage);
}

void SyncDownloadPhase::fetchEntity(int index)
{
    const QString entity = entityOrder().at(index);
    m_in.setStage(QStringLiteral("download-") + entity);
    Query query{{QStringLiteral("entity"), entity}, {QStringLiteral("device_id"), m_in.deviceId}};
    query.append(cursorQuery(entity));
    auto self = shared_from_this();
    // A 403, from the request or from applying the page, costs only this entity.
    const auto skip = [self, index] { self->nextEntity(index + 1); };
    get(
        QStringLiteral("offline-sync/download"), query,
        [self, index, entity, skip](json &page) {
            if (!self->m_in.sameGeneration()) {
                self->productIdentities();
                return;
            }
            // The page must name the requested entity, or its rows would be applied under another
            // entity's name. The protocol is compared as a double, so 2 and 2.0 pass while the
            // text "2" does not.
            const bool valid = page.is_object() && page.contains("entity") && page.at("entity").is_string() &&
                               QString::fromStdString(page.at("entity").get<std::string>()) == entity &&
                               page.contains("protocol") && page.at("protocol").is_number() &&
                               page.at("protocol").get<double>() == 2 && page.contains("items") &&
                               page.at("items").is_array();
            if (!valid) {
                throw StateError(QStringLiteral("Invalid download response; local data retained"));
            }
            if (!page.at("items").empty()) {
                self->m_in.setStage(QStringLiteral("apply-") + entity);
            }
            // Unlike preStep, nothing here commits the cursor after the page. The page is moved
            // because it is not needed afterwards.
            self->whenApplied(
                self->m_in.stores.entityDownloads()->applyPage(*self->m_in.database, entity, std::move(page),
                                                               self->m_in.context),
                [self, index] { self->nextEntity(index + 1); }, skip);
        },
        skip);
}

// Whatever prevents this step leads to serialInventory(), not to the end. No skip callback is
// given, so a 403 here fails the whole phase, unlike one for an entity page.
void SyncDownloadPhase::productIdentities()
{
    guarded([&] {
        const std::shared_ptr<DownloadPageApplier> applier = m_in.stores.productIdentities();
        if (!on("product_identities") || !applier || !m_in.sameUserCurrent()) {
            serialInventory();
            return;
        }
        m_in.setStage(QStringLiteral("product-identities"));
        auto self = shared_from_this();
        get(QStringLiteral("offline-sync/product-identities"), {{QStringLiteral("device_id"), m_in.deviceId}},
            [self, applier](const json &answer) {
                if (!self->m_in.sameUserCurrent()) {
                    self->serialInventory();
                    return;
                }
                self->whenApplied(applier->apply(*self->m_in.database, answer, self->m_in.context),
                                  [self] { self->serialInventory(); });
            },
            {});
    });
}

// The last step: each way out ends the phase, and a 403 ends it without an error.
void SyncDownloadPhase::serialInventory()
{
    guarded([&] {
        const std::shared_ptr<DownloadPageApplier> applier = m_in.stores.serialInventory();
        if (!on("serial_inventory_download") || !applier || !m_in.sameUserCurrent()) {
            finish();
            return;
        }
        m_in.setStage(QStringLiteral("serial-download"));
        // Protocol 3 is requested only when the server announces serial_issue_download; otherwise
        // it is 2.
        Query query{
            {QStringLiteral("device_id"), m_in.deviceId},
            {QStringLiteral("protocol"), on("serial_issue_download") ? QStringLiteral("3") : QStringLiteral("2")}};
        query.append(cursorQuery(QStringLiteral("serial-inventory")));
        auto self = shared_from_this();
        const auto done = [self] { self->finish(); };
        get(
            QStringLiteral("offline-sync/serial-inventory"), query,
            [self, applier, done](const json &page) {
                if (!self->m_in.sameUserCurrent()) {
                    self->finish();
                    return;
                }
                self->m_in.setStage(QStringLiteral("serial-apply"));
                self->whenApplied(
                    applier->apply(*self->m_in.database, page, self->m_in.context),
                    [self, page] {
                        // An applier may finish without an error although it stopped early, so the
                        // cursor moves only if the user is still the same.
                        if (self->m_in.sameUserCurrent()) {
                            OfflineDownloadStore(*self->m_in.database)
                                .pageCommitted(QStringLiteral("serial-inventory"), page);
                        }
                        self->finish();
                    },
                    done);
            },
            done);
    });
}

} // namespace erp
