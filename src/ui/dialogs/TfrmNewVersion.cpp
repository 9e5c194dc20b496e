/*
 * Offers an update in two steps: NewAppVersionExists asks the server and fills the text, then
 * ShowModalResult shows the dialog and returns whether the program may go on. "Update Now" creates
 * a TUpdateDownload whose progress drives the bar. When it finishes, downloadFinished either opens
 * the package or reports the error and opens the web site, then accepts. Cancel, Escape and the
 * close button all go through btCancelClick, which aborts a live download instead of closing. The
 * return value depends on Tag and MustUpdate together.
 */
#include "ui/dialogs/TfrmNewVersion.h"

#include "i18n/Translate.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/widgets/DialogButtons.h"
#include "ui/widgets/NamedWidget.h"
#include "update/uNewVersionCheck.h"
#include "update/UpdateDownload.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmNewVersion::TfrmNewVersion(TNewVersionServices services, QWidget* parent)
    : QDialog(parent), services(std::move(services)), imIcon(MakeNamed<QLabel>(this, "imIcon")),
      lbText(MakeNamed<QLabel>(this, "lbText")), pbDownload(MakeNamed<QProgressBar>(this, "pbDownload")),
      btUpdateNow(MakeNamed<QPushButton>(this, "btUpdateNow")),
      btCancel(MakeNamed<QPushButton>(this, "btCancel"))
{
    setObjectName(QStringLiteral("frmNewVersion"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    imIcon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    imIcon->setAlignment(Qt::AlignTop);
    lbText->setWordWrap(true);
    // Plain text format keeps the server's text from being read as rich text.
    lbText->setTextFormat(Qt::PlainText);
    lbText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbText->setMinimumWidth(380);
    pbDownload->setRange(0, 100);
    pbDownload->setVisible(false);
    QFont bold = btUpdateNow->font();
    bold.setBold(true);
    btUpdateNow->setFont(bold);
    btUpdateNow->setDefault(true);

    auto* message = new QHBoxLayout;
    message->addWidget(imIcon);
    message->addSpacing(10);
    message->addWidget(lbText, 1);
    QDialogButtonBox* buttons = DialogButtons(this, btUpdateNow, btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message);
    layout->addWidget(pbDownload);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btUpdateNow, &QPushButton::clicked, this, &TfrmNewVersion::btUpdateNowClick);
    connect(btCancel, &QPushButton::clicked, this, &TfrmNewVersion::btCancelClick);
}

TfrmNewVersion::~TfrmNewVersion() = default;

bool TfrmNewVersion::NewAppVersionExists()
{
    const TNewVersion found = CheckForNewVersion(services.Server);
    // When nothing is offered, MustUpdate, the file name and the label keep their previous values.
    if (!found.Offered)
        return false;
    MustUpdate = found.MustUpdate;
    strSoftwareInstallerFileName = found.InstallerFileName;
    lbText->setText(found.Text.trimmed());
    lbText->setAccessibleName(lbText->text());
    return true;
}

int TfrmNewVersion::ShowModalResult()
{
    FormShow();
    exec();
    // MustUpdate turns the result into 0 however the dialog closed. Otherwise Tag, set to 1 by
    // FormShow and never changed after it, is returned: a user who cancels an optional offer gets
    // 1.
    if (MustUpdate)
        Tag = 0;
    return Tag;
}

void TfrmNewVersion::FormShow()
{
    Tag = 1;
    setWindowTitle(' ' + QStringLiteral(ZORVAN_APP_TITLE));
    btUpdateNow->setText(Translate(QStringLiteral("Update Now")));
    btCancel->setText(Translate(QStringLiteral("Cancel")));
    btUpdateNow->setEnabled(true);
    pbDownload->setValue(0);
    pbDownload->setVisible(false);
}

void TfrmNewVersion::btUpdateNowClick()
{
    // Set before the download starts, so the program is told to end whether the download succeeds
    // or fails.
    MustUpdate = true;
    AbortButtonIsClicked = false;
    btCancel->setText(Translate(QStringLiteral("Abort")));
    btUpdateNow->setEnabled(false);
    pbDownload->setValue(0);
    pbDownload->setVisible(true);
    download = std::make_unique<TUpdateDownload>(services.Server);
    connect(download.get(), &TUpdateDownload::progress, pbDownload, &QProgressBar::setValue);
    connect(download.get(), &TUpdateDownload::finished, this, &TfrmNewVersion::downloadFinished);
    // downloadFinished rebuilds this path from the same two calls, so TempFolder and
    // DownloadedPackageFileName must give the same values both times.
    download->start(QDir(services.TempFolder()).filePath(DownloadedPackageFileName()));
}

void TfrmNewVersion::downloadFinished(bool ok, const QString& reason)
{
    const QString path = QDir(services.TempFolder()).filePath(DownloadedPackageFileName());
    if (ok) {
        services.OpenPackage(path);
    } else {
        ShowMessageDialog(Translate(QStringLiteral("Failed to download update.")) + QStringLiteral("\n\n") +
                              reason,
                          mtError, mbOK, 0, this);
        services.OpenWebSite(services.Server.webSite());
    }
    // The download object sent this signal: it goes once control is back in the loop.
    download.release()->deleteLater();
    // Ends exec in ShowModalResult, where MustUpdate, set when the download began, makes the
    // result 0.
    accept();
}

void TfrmNewVersion::btCancelClick()
{
    // While a download object exists, Cancel only asks it to abort and the dialog stays open.
    if (download) {
        AbortButtonIsClicked = true;
        download->abort();
        return;
    }
    // The base class's reject is named explicitly, because this class's own reject override calls
    // back into this method.
    QDialog::reject();
}

void TfrmNewVersion::reject()
{
    // Escape or the window's close button while downloading: an abort, the dialog closes when it ends.
    btCancelClick();
}
