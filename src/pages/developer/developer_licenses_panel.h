#pragma once

#include "pages/developer/developer_card_list.h"
#include "utils/row.h"

#include <QDate>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;

namespace erp {

class Database;

// "Licenses": the register of licences the desk issued, with the status
// their expiry calls for and filters by expiry.
class DeveloperLicensesPanel : public QWidget {
    Q_OBJECT
public:
    explicit DeveloperLicensesPanel(Database &database, QWidget *parent = nullptr);

    void setDatePick(DeveloperDatePick pick) { m_datePick = std::move(pick); }

    QString filter() const { return m_filter; }
    QStringList shownTitles() const { return m_cards->shownTitles(); }
    QString emptyText() const { return m_cards->emptyText(); }
    // A shown card's lines below its title.
    QString subtitle(int index) const;
    QString customRangeText() const;

    void load();
    // Any of the filter values; "Custom Date" asks for the range first.
    void setFilter(const QString &filter);
    void addLicense(const std::optional<QVariantMap> &record = std::nullopt);
    QString computedStatus(const QVariantMap &record) const;
    bool matches(const QVariantMap &record) const;
    void pickCustom();

private:
    void showCards();
    QString subtitleOf(const QVariantMap &record) const;
    QWidget *buildCard(const QVariantMap &record, QWidget *parent);

    Database &m_database;
    Rows m_rows;
    Rows m_shown;
    QString m_filter = QStringLiteral("All");
    std::optional<QDate> m_customStart;
    std::optional<QDate> m_customEnd;
    DeveloperDatePick m_datePick = systemDatePick();
    QComboBox *m_filterBox = nullptr;
    QLabel *m_range = nullptr;
    DeveloperCardList *m_cards = nullptr;
};

} // namespace erp
