#pragma once

#include <QWidget>

class QComboBox;
class QToolButton;

namespace erp {

// The compact "Unit" chooser of sale, quotation and purchase lines: the eight
// common units as a list and any other through the custom unit dialog. Every
// unit it reports has been made canonical. It keeps no state of its own: the
// owner stores the reported unit and hands it back through setUnit.
class ProductUnitField : public QWidget {
    Q_OBJECT

public:
    static inline const QStringList kStandardUnits{
        QStringLiteral("NOS"), QStringLiteral("BOX"),  QStringLiteral("METER"), QStringLiteral("LITRE"),
        QStringLiteral("KG"),  QStringLiteral("PACK"), QStringLiteral("SET"),   QStringLiteral("PAIR")};

    explicit ProductUnitField(const QString &unit, bool enabled = true, QWidget *parent = nullptr);

    // The unit is shown canonical; a unit the rule refuses is shown as it is
    // and reports nothing until the user picks another.
    void setUnit(const QString &unit);
    void setFieldEnabled(bool enabled);

    // The unit shown as selected.
    QString current() const;
    QStringList options() const;
    QComboBox *choice() const { return m_choice; }
    // Hidden while the field is not enabled.
    QToolButton *customButton() const { return m_custom; }

    // Opens the custom unit dialog (the edit button's action).
    void openCustomUnit();

Q_SIGNALS:
    void unitChosen(const QString &unit);

private:
    void rebuild();

    QComboBox *m_choice = nullptr;
    QToolButton *m_custom = nullptr;
    QString m_current;
    bool m_enabled = true;
    bool m_refused = false;
};

} // namespace erp
