#pragma once

#include <QFrame>

#include <nlohmann/json_fwd.hpp>

#include <functional>

class QLabel;

namespace erp {

// A server quotation in brief: its number and customer, then date, status
// and grand total. With an open action it shows a chevron and runs the
// action when clicked (or on Enter/Space with focus); without one it is
// plain.
class QuotationSummaryCard : public QFrame {
    Q_OBJECT

public:
    QuotationSummaryCard(const nlohmann::ordered_json &quotation, std::function<void()> open = {},
                         QWidget *parent = nullptr);

    QString title() const;
    QString text() const;
    bool opens() const { return static_cast<bool>(m_open); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_open;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
};

} // namespace erp
