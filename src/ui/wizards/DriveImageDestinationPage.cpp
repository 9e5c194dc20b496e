/*
 * Destination page of the drive image wizard: the destination is either a drive from the drive
 * combo box or a network path with a username and password. The page also says whether to keep a
 * limited number of backup versions. DestinationToControls fills the page and the getters read it
 * back. The password lives only in strNetworkPassword; it is set through the shared password
 * dialog and shown as a set or not-set label. NetworkBrowseStart remembers where the folder
 * chooser opens.
 */
#include "ui/wizards/DriveImageDestinationPage.h"

#include "i18n/Translate.h"
#include "platform/smb/SmbPath.h"
#include "ui/dialogs/TfrmPassword.h"
#include "ui/widgets/DriveList.h"
#include "ui/widgets/FolderChooser.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Every control is created as a child of the page, so Qt deletes them with it. passwordDialog is
// held by reference and must outlive the page.
TDriveImageDestinationPage::TDriveImageDestinationPage(TfrmPassword& passwordDialog, QWidget* parent)
    : QWidget(parent), passwordDialog(passwordDialog), rbExternalDevice(new QRadioButton(this)),
      cbLocalExtDrive(new TDriveComboBox(this)), rbNetworkStorage(new QRadioButton(this)),
      lbUNCPath(new QLabel(this)), edUNCPath(new QLineEdit(this)), btChooseNetworkPath(new QPushButton(this)),
      lbNetworkUsername(new QLabel(this)), edNetworkUsername(new QLineEdit(this)),
      lbNetworkPassword(new QLabel(this)), btSetPassword(new QPushButton(this)),
      lbPasswordStatus(new QLabel(this)), chKeepBackupVersions(new QCheckBox(this)),
      edKeepBackupVersions(new QLineEdit(this))
{
    setObjectName(QStringLiteral("cardWizard_Destination"));
    rbExternalDevice->setObjectName(QStringLiteral("rbExternalDevice"));
    cbLocalExtDrive->setObjectName(QStringLiteral("cbLocalExtDrive"));
    rbNetworkStorage->setObjectName(QStringLiteral("rbNetworkStorage"));
    lbUNCPath->setObjectName(QStringLiteral("lbUNCPath"));
    edUNCPath->setObjectName(QStringLiteral("edUNCPath"));
    btChooseNetworkPath->setObjectName(QStringLiteral("btChooseNetworkPath"));
    lbNetworkUsername->setObjectName(QStringLiteral("lbNetworkUsername"));
    edNetworkUsername->setObjectName(QStringLiteral("edNetworkUsername"));
    lbNetworkPassword->setObjectName(QStringLiteral("lbNetworkPassword"));
    btSetPassword->setObjectName(QStringLiteral("btSetPassword"));
    lbPasswordStatus->setObjectName(QStringLiteral("lbPasswordStatus"));
    chKeepBackupVersions->setObjectName(QStringLiteral("chKeepBackupVersions"));
    edKeepBackupVersions->setObjectName(QStringLiteral("edKeepBackupVersions"));

    // The group is parented to the page, and with both radios in it only one can be checked at a
    // time.
    auto* group = new QButtonGroup(this);
    group->addButton(rbExternalDevice);
    group->addButton(rbNetworkStorage);
    lbUNCPath->setBuddy(edUNCPath);
    lbNetworkUsername->setBuddy(edNetworkUsername);
    edUNCPath->setPlaceholderText(QStringLiteral("//server/share/folder"));
    edKeepBackupVersions->setMaximumWidth(60);
    // Turning auto-default off means a focused button never becomes the dialog's default, so Enter
    // keeps going to the dialog's default button.
    for (QPushButton* button : {btChooseNetworkPath, btSetPassword})
        button->setAutoDefault(false);

    auto* diskRow = new QHBoxLayout;
    diskRow->addWidget(rbExternalDevice);
    diskRow->addWidget(cbLocalExtDrive, 1);

    // The network fields are indented under their radio button.
    auto* network = new QGridLayout;
    network->setContentsMargins(24, 0, 0, 0);
    network->addWidget(lbUNCPath, 0, 0);
    network->addWidget(edUNCPath, 0, 1);
    network->addWidget(btChooseNetworkPath, 0, 2);
    network->addWidget(lbNetworkUsername, 1, 0);
    network->addWidget(edNetworkUsername, 1, 1);
    network->addWidget(lbNetworkPassword, 2, 0);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(btSetPassword);
    passwordRow->addWidget(lbPasswordStatus, 1);
    // The password button and its status share row 2 and span columns 1 and 2, under the path
    // field and the choose button.
    network->addLayout(passwordRow, 2, 1, 1, 2);
    network->setColumnStretch(1, 1);

    auto* versionsRow = new QHBoxLayout;
    versionsRow->addWidget(chKeepBackupVersions);
    versionsRow->addWidget(edKeepBackupVersions);
    versionsRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(diskRow);
    layout->addSpacing(12);
    layout->addWidget(rbNetworkStorage);
    layout->addLayout(network);
    layout->addSpacing(16);
    layout->addLayout(versionsRow);
    layout->addStretch();

    // Both radios are connected because toggled fires on the one losing the check as well as the
    // one gaining it. rbDestinationClick reads the current state, so running twice is harmless.
    connect(rbExternalDevice, &QRadioButton::toggled, this, &TDriveImageDestinationPage::rbDestinationClick);
    connect(rbNetworkStorage, &QRadioButton::toggled, this, &TDriveImageDestinationPage::rbDestinationClick);
    connect(chKeepBackupVersions, &QCheckBox::toggled, this,
            &TDriveImageDestinationPage::chKeepBackupVersionsClick);
    connect(btChooseNetworkPath, &QPushButton::clicked, this,
            &TDriveImageDestinationPage::btChooseNetworkPathClick);
    connect(btSetPassword, &QPushButton::clicked, this, &TDriveImageDestinationPage::btSetPasswordClick);
}

void TDriveImageDestinationPage::SetCaptions()
{
    rbExternalDevice->setText(Translate(QStringLiteral("Disk:")));
    rbNetworkStorage->setText(Translate(QStringLiteral("Network")));
    lbUNCPath->setText(Translate(QStringLiteral("UNC - path:")));
    btChooseNetworkPath->setText(Translate(QStringLiteral("Choose...")));
    lbNetworkUsername->setText(Translate(QStringLiteral("Username:")));
    lbNetworkPassword->setText(Translate(QStringLiteral("Password:")));
    btSetPassword->setText(Translate(QStringLiteral("Set Password")) + QStringLiteral("..."));
    chKeepBackupVersions->setText(Translate(QStringLiteral("Keep the following number of backup versions:")));
    cbLocalExtDrive->SetCaptions();
    // The status label is translated too, so it is set again here.
    showPasswordStatus();
}

void TDriveImageDestinationPage::ClearControls()
{
    // A new job starts on a disk destination with no path or credentials and version keeping off,
    // with 3 shown as the count.
    DestinationToControls(dtExternalDevice, QString(), QString(), QString(), false, QStringLiteral("3"));
    // DestinationToControls leaves the browse start alone for a disk destination, so it is cleared
    // here to stop the chooser opening at the previous job's path.
    NetworkBrowseStart.clear();
}

void TDriveImageDestinationPage::DestinationToControls(TDestinationType type, const QString& path,
                                                       const QString& user, const QString& password,
                                                       bool keepVersions, const QString& versionsToKeep)
{
    // The drive list is refreshed first so that ChooseDrive matches the path against the drives
    // present now.
    cbLocalExtDrive->Refresh();
    const bool network = type == dtNetwork;
    if (network) {
        rbNetworkStorage->setChecked(true);
        edUNCPath->setText(path);
        edNetworkUsername->setText(user);
        strNetworkPassword = password;
        // The chooser starts at the saved path only if that path is an SMB path; otherwise the
        // start is left empty.
        NetworkBrowseStart = IsSmbPath(path) ? path : QString();
    } else {
        rbExternalDevice->setChecked(true);
        cbLocalExtDrive->ChooseDrive(path);
        // The network fields and the stored password are cleared so a disk destination carries no
        // leftover credentials.
        edUNCPath->clear();
        edNetworkUsername->clear();
        strNetworkPassword.clear();
    }
    // Called directly because setChecked emits toggled only when the state changes. If the radio
    // was already checked, the enabled states would otherwise not be updated.
    rbDestinationClick();
    showPasswordStatus();
    chKeepBackupVersions->setChecked(keepVersions);
    edKeepBackupVersions->setText(versionsToKeep);
    // Called directly for the same reason, so the versions field's enabled state matches the
    // checkbox.
    chKeepBackupVersionsClick();
}

TDestinationType TDriveImageDestinationPage::DestinationType() const
{
    return rbNetworkStorage->isChecked() ? dtNetwork : dtExternalDevice;
}

QString TDriveImageDestinationPage::DestinationPath() const
{
    // The path comes from the control that matches the chosen type, either the UNC field or the
    // drive combo box; the other control is ignored.
    return DestinationType() == dtNetwork ? UncPath() : ChosenDisk();
}

QString TDriveImageDestinationPage::NetworkUsername() const
{
    return edNetworkUsername->text();
}

bool TDriveImageDestinationPage::KeepBackupVersions() const
{
    return chKeepBackupVersions->isChecked();
}

QString TDriveImageDestinationPage::BackupVersionsToKeep() const
{
    return edKeepBackupVersions->text();
}

QString TDriveImageDestinationPage::ChosenDisk() const
{
    return cbLocalExtDrive->ChosenDrive();
}

QString TDriveImageDestinationPage::UncPath() const
{
    return edUNCPath->text();
}

void TDriveImageDestinationPage::rbDestinationClick()
{
    // All network controls follow the network radio, and the drive combo box does the opposite, so
    // only the chosen kind's fields are editable.
    const bool network = rbNetworkStorage->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             lbNetworkUsername, edNetworkUsername, lbNetworkPassword, btSetPassword, lbPasswordStatus,
             lbUNCPath, edUNCPath, btChooseNetworkPath})
        control->setEnabled(network);
    cbLocalExtDrive->setEnabled(!network);
}

void TDriveImageDestinationPage::chKeepBackupVersionsClick()
{
    edKeepBackupVersions->setEnabled(chKeepBackupVersions->isChecked());
}

void TDriveImageDestinationPage::btChooseNetworkPathClick()
{
    TFolderChooserSettings settings;
    settings.Title = Translate(QStringLiteral("Choose a Network folder"));
    settings.Prompt = settings.Title;
    settings.Root = frNetwork;
    settings.StartFolder = NetworkBrowseStart;
    settings.OnlyExistingFolder = true;
    // The chooser is given the username typed now and the stored password so it can reach the
    // share.
    settings.Credentials = {edNetworkUsername->text(), strNetworkPassword};
    const QString folder = ChooseFolder(this, settings);
    // An empty result means nothing was chosen, so the path and the browse start stay unchanged.
    if (folder.isEmpty())
        return;
    edUNCPath->setText(folder);
    NetworkBrowseStart = folder;
}

void TDriveImageDestinationPage::btSetPasswordClick()
{
    // The dialog is given strNetworkPassword, and the status label is refreshed from it
    // afterwards.
    passwordDialog.ChangePassword(strNetworkPassword);
    showPasswordStatus();
}

void TDriveImageDestinationPage::showPasswordStatus()
{
    // Only whether a password is stored is shown, never its text.
    lbPasswordStatus->setText(strNetworkPassword.isEmpty() ? Translate(QStringLiteral("Password is not set"))
                                                           : Translate(QStringLiteral("Password is set")));
}
