/*
 * Builds a fixed-size modal dialog that asks for a job name and offers two radio buttons, files
 * and folders or drive image. ShowModalResult runs FormShow, which sets the captions, clears the
 * name and checks files and folders, then runs exec and turns acceptance into 1 and anything else
 * into 0. JobName and DriveImageChosen are read after it returns. Enter in the name field accepts
 * directly, and showEvent puts the focus on the name again once the window is up.
 */
#include "ui/dialogs/TfrmNewBackupJob.h"

#include "i18n/Translate.h"
#include "ui/widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TfrmNewBackupJob::TfrmNewBackupJob(QWidget* parent)
    : QDialog(parent), lbJobName(new QLabel(this)), edJobName(new QLineEdit(this)),
      lbBackupType(new QLabel(this)), rbFilesAndFolders(new QRadioButton(this)),
      rbDriveBackup(new QRadioButton(this)), btOK(new QPushButton(this)), btCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmNewBackupJob"));
    lbJobName->setObjectName(QStringLiteral("lbJobName"));
    edJobName->setObjectName(QStringLiteral("edJobName"));
    lbBackupType->setObjectName(QStringLiteral("lbBackupType"));
    rbFilesAndFolders->setObjectName(QStringLiteral("rbFilesAndFolders"));
    rbDriveBackup->setObjectName(QStringLiteral("rbDriveBackup"));
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    lbJobName->setBuddy(edJobName);

    btOK->setDefault(true);
    btCancel->setAutoDefault(false);

    QDialogButtonBox* buttons = DialogButtons(this, btOK, btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbJobName);
    layout->addWidget(edJobName);
    layout->addSpacing(8);
    layout->addWidget(lbBackupType);
    // Both radio buttons have the same parent and are auto-exclusive by default, so checking one
    // in FormShow unchecks the other.
    layout->addWidget(rbFilesAndFolders);
    layout->addWidget(rbDriveBackup);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edJobName->setMinimumWidth(420);

    // Enter in the edit accepts without going through OK, with whatever text is there, an empty
    // name included.
    connect(edJobName, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmNewBackupJob::ShowModalResult()
{
    FormShow();
    return exec() == QDialog::Accepted ? 1 : 0;
}

QString TfrmNewBackupJob::JobName() const
{
    return edJobName->text();
}

bool TfrmNewBackupJob::DriveImageChosen() const
{
    return rbDriveBackup->isChecked();
}

void TfrmNewBackupJob::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the window is active the name takes the focus, whatever had it last time.
    QTimer::singleShot(0, edJobName, [this] { edJobName->setFocus(); });
}

void TfrmNewBackupJob::FormShow()
{
    // Clears the result of an earlier showing so that a previous acceptance does not carry over.
    setResult(0);
    setWindowTitle(Translate(QStringLiteral("New Backup Job")));
    lbJobName->setText(Translate(QStringLiteral("Specify name for backup job:")));
    lbBackupType->setText(Translate(QStringLiteral("Select backup type:")));
    rbFilesAndFolders->setText(Translate(QStringLiteral("Files and folders (backup selected paths)")));
    rbDriveBackup->setText(Translate(QStringLiteral(
        "Drive image (backup everything including the operating system, files, system settings etc).")));
    btOK->setText(Translate(QStringLiteral("OK")));
    btCancel->setText(Translate(QStringLiteral("Cancel")));

    edJobName->clear();
    rbFilesAndFolders->setChecked(true);
    // This request comes before the window is shown, so showEvent asks for the focus again once it
    // is visible.
    edJobName->setFocus();
}
