#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_master.h"
#include "data/api/ostrel_server_session.h"
#include "models/server/server_document_totals.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace erp {

// What the server sale, quotation and purchase forms share: labelled
// fields, the Items heading, the totals block, the save button, the line cards,
// the record picker, and how a failed save is told.
class ServerEntryParts {
public:
    // A caption over the field, added to the row; answers the field.
    template <typename Field> static Field *labelled(QBoxLayout *row, const QString &caption, Field *field)
    {
        addLabelled(row, caption, field);
        return field;
    }
    static QLineEdit *textField(QWidget *parent, const char *name, const QString &caption, const QString &text = {});

    // The heading "Items" with its "Add Product" button (named `addName`), and
    // below it the column the line cards go into.
    struct Items {
        QPushButton *addProduct = nullptr;
        QVBoxLayout *lines = nullptr;
    };
    static Items items(QWidget *parent, QVBoxLayout *column, const QString &addName);

    // "Subtotal: ₹", "GST: ₹" and "Grand total: ₹" (bold) under a separator,
    // named <prefix>-subtotal, <prefix>-gst-total and <prefix>-grand-total.
    struct Totals {
        QLabel *subtotal = nullptr;
        QLabel *gstTotal = nullptr;
        QLabel *grandTotal = nullptr;
        void show(const ServerDocumentTotals &totals) const;
    };
    static Totals totals(QWidget *parent, QVBoxLayout *column, const QString &prefix);

    // The save button with its cloud-upload icon.
    static QPushButton *saveButton(QWidget *parent, const QString &name, const QString &text);
    static void setSaving(QPushButton *save, const QString &idleText, bool saving);

    // Opens the record picker over `form` with the form's client; `chosen`
    // runs with the tapped record (not when the user comes back without one).
    static void pickRecord(QWidget *form, const OstrelServerConfig &config, const OstrelServerSession &session,
                           OstrelServerMaster::Kind kind, const OstrelApiClient &client,
                           std::function<void(const nlohmann::ordered_json &)> chosen);

    // A failed save as the form shows it: a server failure's own message,
    // any other failure worded by `ScreenFailure::shown`; uncertain unless the server client knows that
    // the write did not reach the server.
    struct Failure {
        QString message;
        bool uncertain = false;
    };
    static Failure failureOf(std::exception_ptr error);

    // Takes the card and its line out of a form; the cards below it now stand
    // for other positions and show their lines afresh.
    template <typename Card, typename Line> static void removeLine(QList<Card *> &cards, QList<Line> &lines, Card *card)
    {
        const qsizetype at = cards.indexOf(card);
        if (at < 0)
            return;
        lines.removeAt(at);
        cards.removeAt(at);
        // Out of the form at once; deleted once its own click has returned.
        card->setParent(nullptr);
        card->deleteLater();
        for (qsizetype i = at; i < cards.size(); ++i)
            cards[i]->bind(lines.at(i), int(i));
    }

private:
    static void addLabelled(QBoxLayout *row, const QString &caption, QWidget *field);
};

} // namespace erp
