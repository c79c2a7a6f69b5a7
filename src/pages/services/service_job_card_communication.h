#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

namespace erp {

class Database;
class SessionContext;

// The job card sheet's customer communication: add a note, read the notes,
// and the customer's service history (every card of the same mobile number,
// each opening its own details). Reports through the workspace's message;
// nothing escapes.
class ServiceJobCardCommunication {
public:
    using ShowMessage = std::function<void(const QString &text, bool error)>;
    using OpenJobCard = std::function<void(const QVariantMap &jobCard)>;

    // `screen` is the workspace the dialogs open over; messages and dialogs
    // only while it is shown.
    ServiceJobCardCommunication(SessionContext &session, Database &database, QWidget *screen, ShowMessage showMessage,
                                OpenJobCard openJobCard);

    // Replaces the screen's visibility as the test of "still shown".
    void setIsShown(std::function<bool()> isShown) { m_isShown = std::move(isShown); }

    // The card's id: a number truncated, a text parsed as an integer. None
    // after telling the user that it is missing or invalid.
    std::optional<qint64> jobCardId(const QVariantMap &jobCard) const;

    void addCustomerCommunicationNote(const QVariantMap &jobCard);
    void showCustomerCommunicationHistory(const QVariantMap &jobCard);
    void showCustomerServiceHistory(const QVariantMap &jobCard);

private:
    bool shown() const;
    void message(const QString &text, bool error) const;

    SessionContext &m_session;
    Database &m_database;
    QPointer<QWidget> m_screen;
    ShowMessage m_showMessage;
    OpenJobCard m_openJobCard;
    std::function<bool()> m_isShown;
};

} // namespace erp
