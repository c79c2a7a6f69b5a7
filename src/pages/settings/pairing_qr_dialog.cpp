/*
 * Shows a ready-made QR matrix in a modal-capable dialog with a title, an expiry note and a close
 * button. The dialog hands the matrix to a small private widget, which repaints it through a
 * PairingQrPainter whenever Qt asks.
 */
#include "pages/settings/pairing_qr_dialog.h"

#include "widgets/theme_palette.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// The square the code is drawn in.
class PairingQrView : public QWidget {
public:
    // The fixed size keeps the layout from stretching or shrinking the code. The accessible name
    // is set because the widget only paints and has no text a screen reader could use.
    PairingQrView(std::shared_ptr<const QrMatrix> matrix, QWidget *parent)
        : QWidget(parent), m_painter(std::move(matrix))
    {
        setObjectName(QStringLiteral("pairing-qr"));
        setFixedSize(PairingQrDialog::kSide, PairingQrDialog::kSide);
        setAccessibleName(QStringLiteral("Phone setup QR code"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_painter.paint(painter, size());
    }

private:
    PairingQrPainter m_painter;
};

} // namespace

PairingQrDialog::PairingQrDialog(std::shared_ptr<const QrMatrix> matrix, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pairing-qr-dialog"));
    setWindowTitle(QStringLiteral("Scan this code on the phone"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Scan this code on the phone"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    layout->addWidget(new PairingQrView(std::move(matrix), this), 0, Qt::AlignHCenter);
    auto *expiry = new QLabel(QStringLiteral("This code expires 5 minutes after creation."), this);
    expiry->setObjectName(QStringLiteral("pairing-qr-expiry"));
    layout->addWidget(expiry);
    auto *buttons = new QDialogButtonBox(this);
    // The reject role makes the box emit rejected(), which is connected to reject() below, so the
    // button closes the dialog.
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace erp

#include "moc_pairing_qr_dialog.cpp"
