#pragma once

#include "models/returns/return_entry_input.h"
#include "widgets/stacked_page.h"

#include <QHash>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace erp {

// "Sales Return" / "Purchase Return": one return against one original bill.
// A quantity per line (or the serials for serial-tracked goods), a reason
// and the settlement; the money effect is previewed in paise. The form posts
// nothing itself: it hands one input to its caller's save and closes with
// true once that worked. The request key is fixed when the form opens, so a
// retry after a failure can never post twice.
class ReturnEntryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // Posts the return; throws with the sentence to show when it cannot.
    using Save = std::function<void(const ReturnEntryInput &)>;

    ReturnEntryPage(ReturnKind kind, QString sourceNumber, QList<QVariantMap> sourceLines, qint64 outstandingPaise,
                    qint64 refundablePaise, Save onSave, QWidget *parent = nullptr);

    bool canGoBack() const override { return !m_saving; }

    void save();
    // The return total in paise for the quantities typed now.
    qint64 totalPaise() const;

    const QString &requestKey() const { return m_requestKey; }
    bool isSaving() const { return m_saving; }
    QString errorText() const;
    QString fieldError(qint64 lineId) const;
    QString reasonError() const;
    // The four preview amounts: total, due reduction, credit, refund.
    QStringList previewTexts() const;
    QLineEdit *quantityField(qint64 lineId) const { return m_quantities.value(lineId); }
    QPushButton *serialButton(qint64 lineId) const { return m_serialButtons.value(lineId); }
    QLineEdit *reasonField() const { return m_reason; }
    QRadioButton *refundChoice() const { return m_refund; }
    QRadioButton *creditChoice() const { return m_credit; }
    QComboBox *refundModeField() const { return m_mode; }
    QLineEdit *referenceField() const { return m_reference; }
    QPushButton *saveButton() const { return m_save; }
    // The serials chosen for a line.
    void setChosenSerials(qint64 lineId, const QList<qint64> &serialIds);
    void selectSerials(qint64 lineId);

private:
    qint64 remaining(const QVariantMap &line) const;
    qint64 quantity(qint64 lineId) const;
    bool validate();
    void refresh();
    void setSaving(bool saving);

    ReturnKind m_kind;
    QString m_sourceNumber;
    QList<QVariantMap> m_lines;
    qint64 m_outstanding;
    qint64 m_refundable;
    Save m_onSave;
    QString m_requestKey;
    QDateTime m_returnDate;
    bool m_saving = false;
    QHash<qint64, QList<qint64>> m_serials;

    QHash<qint64, QLineEdit *> m_quantities;
    QHash<qint64, QLabel *> m_quantityErrors;
    QHash<qint64, QPushButton *> m_serialButtons;
    QLineEdit *m_reason = nullptr;
    QLabel *m_reasonError = nullptr;
    QRadioButton *m_credit = nullptr;
    QRadioButton *m_refund = nullptr;
    QWidget *m_refundFields = nullptr;
    QComboBox *m_mode = nullptr;
    QLineEdit *m_reference = nullptr;
    QLabel *m_preview[4] = {};
    QLabel *m_error = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace erp
