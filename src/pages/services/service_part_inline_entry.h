#pragma once

#include "database/products/product_search_store.h"
#include "database/sqlite/database.h"
#include "models/products/product.h"
#include "widgets/entry/fast_item_existing_row.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QTimer;

namespace erp {

class DefaultNumberFocus;
class FastItemEntryRow;
class SessionContext;

// The spare parts (or installation materials) of one job card, edited in
// place: each add, quantity or rate change and removal is written at once
// through the part store, which reserves or returns the stock and serials.
// A typed quantity or rate shows at once; the line's write waits until the
// user has paused for 350 ms and carries only the last typed values. After
// every committed change the host's refresh runs and the lines are read
// again, so the control shows what is stored, never a copy of its own.
class ServicePartInlineEntry : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWritePauseMs = 350;

    ServicePartInlineEntry(SessionContext &session, Database &database, qint64 jobCardId, bool editable,
                           std::function<void()> refreshEntries, QWidget *parent = nullptr);
    // Writes what is still pending (failures go to the log: the host that
    // wants to show them calls flushPendingEdits first).
    ~ServicePartInlineEntry() override;

    // Writes every pending edit now, without reloading; answers the failure
    // texts for the host to show (the control may be about to go away).
    QStringList flushPendingEdits();
    // Reads the card's lines again and redraws them.
    void reload();
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    bool isBusy() const { return m_busy; }

    // The entry row's choice: one unit of the product, merged into a line of
    // the same product without serials.
    QFuture<void> selectProduct(const Product &product);
    // The bulk button: every pick becomes a line of its own.
    void addBulkProducts();
    // The close button of a line: asks, then deletes it with its stock.
    void removePart(qint64 partId);

    FastItemEntryRow *entryRow() const { return m_entryRow; }
    // The fields of a line shown now; null for a line not shown.
    QLineEdit *quantityField(qint64 partId) const;
    QLineEdit *rateField(qint64 partId) const;
    // The texts a line shows now.
    QString amountText(qint64 partId) const;
    QString noteText(qint64 partId) const;
    QList<qint64> partIds() const;
    bool hasPendingEdit(qint64 partId) const { return m_pending.contains(partId); }

private:
    struct Change {
        qint64 quantity = 0;
        double rate = 0.0;
        QString productName;
    };
    struct LineFields {
        QPointer<QLineEdit> quantity;
        QPointer<QLineEdit> rate;
        DefaultNumberFocus *quantityFocus = nullptr;
    };

    std::optional<qint64> addPart(const Product &product, qint64 quantity, bool merge);
    // The host's refresh, then the lines again; false when the control went
    // away during the refresh.
    bool afterCommit();
    void quantityTyped(qint64 partId, const QString &text);
    void rateTyped(qint64 partId, const QString &text);
    void queueUpdate(qint64 partId, qint64 quantity, double rate);
    void persistPart(qint64 partId, bool refresh);
    void writeChange(qint64 partId, const Change &change);
    void stopTimer(qint64 partId);
    void redraw(bool linesChanged);
    void placeFields();
    void syncFields(bool force);
    void setBusy(bool busy);
    void focusQuantity(qint64 partId);
    void showFailure(const QString &leadIn, const std::exception &error);

    int indexOf(qint64 partId) const;
    qint64 displayedQuantity(const Row &row) const;
    double displayedRate(const Row &row) const;
    FastItemExistingRow describe(const Row &row);

    SessionContext &m_session;
    Database &m_database;
    qint64 m_jobCardId;
    bool m_editable;
    std::function<void()> m_refreshEntries;
    ProductSearchStore m_lookup;
    FastItemEntryRow *m_entryRow = nullptr;

    Rows m_rows;
    QHash<qint64, std::optional<Product>> m_products;
    bool m_busy = false;
    QSet<qint64> m_addedHere;
    QHash<qint64, qint64> m_displayedQuantities;
    QHash<qint64, double> m_displayedRates;
    QHash<qint64, Change> m_pending;
    QHash<qint64, QTimer *> m_timers;
    QHash<qint64, LineFields> m_fields;
    QList<qint64> m_shownIds;
};

} // namespace erp
