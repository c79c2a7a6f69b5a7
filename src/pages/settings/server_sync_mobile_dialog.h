#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace erp {

// "Correct mobile — <name>": one telephone field; Save answers the trimmed
// text, Cancel none. The dialog and its field are gone once it answers.
class ServerSyncMobileDialog {
public:
    static std::optional<QString> ask(QWidget *parent, const QString &customerName, const QString &mobile);
};

} // namespace erp
