#pragma once

#include "utils/row.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

// The job card's serial / barcode choice and its complaint checklist: the
// serial row shows what the picker chose; the checklist keeps each complaint
// typed, one card per item with its own remove button.
class ServiceJobCardChecklistSection : public QWidget {
    Q_OBJECT

public:
    explicit ServiceJobCardChecklistSection(QWidget *parent = nullptr);
    ~ServiceJobCardChecklistSection() override;

    // Adds what the entry holds (trimmed), if anything, and empties it.
    void addItem();
    void removeItem(int index);
    const QStringList &items() const { return m_items; }

    // The chosen serial row (none: nothing chosen); its serial number, or its
    // barcode without one, is what the field shows.
    void setSerial(const std::optional<Row> &serial);
    const std::optional<Row> &serial() const { return m_serial; }
    QString serialText() const;
    // A mobile's serial is its IMEI.
    void setMobile(bool mobile);

Q_SIGNALS:
    // The user asked for the serial picker (its button or a click in the field).
    void pickSerialRequested();
    void clearSerialRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSerial(QVBoxLayout *layout);
    void buildChecklist(QVBoxLayout *layout);
    void refreshItems();

    QStringList m_items;
    std::optional<Row> m_serial;
    QLabel *m_serialLabel = nullptr;
    QLineEdit *m_serialField = nullptr;
    QToolButton *m_clearSerial = nullptr;
    QLineEdit *m_entry = nullptr;
    QWidget *m_itemsView = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
};

} // namespace erp
