#pragma once

#include <QDialog>
#include <QList>

#include <nlohmann/json.hpp>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace erp {

// The confirmation of a phone change: pairing a new phone, activating it or
// resetting its mobile password, or deactivating it. It checks what was typed
// and closes with the request's own part, in this order: "device_id" (an
// existing phone only), "mobile_number", "user_id", "reauth_password" and,
// when the change activates, "mobile_password". Invalid input keeps it open
// and sends nothing.
class MobileAccessDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 480;

    // `row` is a device row, none for a new pairing.
    MobileAccessDialog(const QList<nlohmann::ordered_json> &accounts, const std::optional<nlohmann::ordered_json> &row,
                       bool active, QWidget *parent = nullptr);
    ~MobileAccessDialog() override;

    // Runs the dialog over `page`; the result map, or none when cancelled.
    static std::optional<nlohmann::ordered_json> ask(QWidget *page, const QList<nlohmann::ordered_json> &accounts,
                                                     const std::optional<nlohmann::ordered_json> &row, bool active);

    static QString title(const std::optional<nlohmann::ordered_json> &row, bool active);
    // Trimmed, without blanks, parentheses and hyphens.
    static QString cleanNumber(const QString &typed);
    // The result once the input is valid, else none.
    std::optional<nlohmann::ordered_json> result() const;

private:
    void submit();

    bool m_existing = false;
    bool m_active = true;
    std::optional<qint64> m_rowUserId;
    std::optional<nlohmann::ordered_json> m_result;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_number = nullptr;
    QComboBox *m_account = nullptr;
    QLineEdit *m_serverPassword = nullptr;
    QLineEdit *m_mobilePassword = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace erp
