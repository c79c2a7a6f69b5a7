#pragma once

#include <QFrame>

#include <nlohmann/json_fwd.hpp>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace erp {

class InlineNumberField;

// What the product line cards of the server entry forms share: the card's
// frame, the product's name in bold with the delete button, one row of number
// fields, and the identity (product id and position) that decides whether
// binding a line fills the fields afresh. The card parses nothing; each field
// hands its text to the owner at once.
class ServerLineCard : public QFrame {
    Q_OBJECT

public:
    QString identity() const { return m_identity; }

protected:
    ServerLineCard(const QString &name, std::function<void()> onRemove, QWidget *parent);

    // Adds a number field named `name` to the row of fields.
    InlineNumberField *addField(const char *name, const QString &label, bool wholeNumber,
                                std::function<void(const QString &)> onEdited);
    QVBoxLayout *column() const { return m_column; }

    // Takes the product at this position and shows its name; false when the
    // card already stands for it, so that the fields are left as typed.
    bool rebind(const nlohmann::ordered_json &product, int position, const QString &name);

private:
    QString m_identity;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_fields = nullptr;
    QLabel *m_name = nullptr;
};

} // namespace erp
