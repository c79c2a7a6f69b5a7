#pragma once

#include <QFrame>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QLabel;

namespace erp {

// The chosen server record of a form (its customer): the record's name over
// "Server ID <id>  •  <mobile>", or the label over the placeholder while
// nothing is chosen. Tapping runs the tap action; without one (the form is
// saving) the tile does not react.
class SelectedRecordTile : public QFrame {
    Q_OBJECT

public:
    SelectedRecordTile(const QString &label, const QString &placeholder, QWidget *parent = nullptr);

    void setRecord(const std::optional<nlohmann::ordered_json> &record);
    const std::optional<nlohmann::ordered_json> &record() const { return m_record; }
    void setTapAction(std::function<void()> action);

    QString title() const;
    QString subtitle() const;

    // The texts the tile shows for a record, or for none.
    static QString titleFor(const std::optional<nlohmann::ordered_json> &record, const QString &label);
    static QString subtitleFor(const std::optional<nlohmann::ordered_json> &record, const QString &placeholder);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    QString m_label;
    QString m_placeholder;
    std::optional<nlohmann::ordered_json> m_record;
    std::function<void()> m_action;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

} // namespace erp
