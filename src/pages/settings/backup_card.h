#pragma once

#include <QFrame>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace erp {

// One backup file in the backup list: its name, then "Validating backup..."
// until its inspection arrives, then either its description (dates, sizes,
// schema, row counts, type and folder, and whether it is dated in the
// future) or its validation error in red.
// From 620 wide RESTORE stands above LOCATION beside the details; narrower,
// RESTORE and EXPORT sit below them.
class BackupCard : public QFrame {
    Q_OBJECT

public:
    static constexpr int kWideFrom = 620;

    struct Actions {
        std::function<void(const QString &path)> restore;
        std::function<void(const QString &path)> exportFile;
        std::function<void(const QString &path)> openLocation;
    };

    BackupCard(const QString &path, const Actions &actions, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    // The inspection's answer (DatabaseHelper::inspectBackupFile).
    void setInspection(const nlohmann::ordered_json &inspection);
    bool isValidating() const { return !m_inspection.has_value(); }
    bool isValid() const;
    void setBusy(bool busy);
    bool isWide() const { return m_wide; }

    // "AUTO EXIT", "AUTO MOBILE", "BEFORE RESTORE" or "MANUAL" by the
    // file name's start, in any case.
    static QString backupType(const QString &fileName);
    // "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB".
    static QString fileSize(qint64 bytes);
    // The part of a path after its last separator ("\" or "/").
    static QString fileName(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool wide);
    void refresh();

    QString m_path;
    std::optional<nlohmann::ordered_json> m_inspection;
    bool m_busy = false;
    bool m_wide = true;
    bool m_arranged = false;
    QLabel *m_avatar = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_counts = nullptr;
    QLabel *m_type = nullptr;
    QLabel *m_folder = nullptr;
    QLabel *m_datedAhead = nullptr;
    QLabel *m_storedAt = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_chips = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_location = nullptr;
    QPushButton *m_export = nullptr;
    QBoxLayout *m_side = nullptr;
    QBoxLayout *m_below = nullptr;
};

} // namespace erp
