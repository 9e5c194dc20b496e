/*
 * Four-page files-and-folders wizard: sources, destination, backup type and schedule are stacked
 * in that order and walked with Back, Next and Save. Each page loads, saves, clears and translates
 * its own part of the job, and the wizard forwards to the pages and checks them before moving on.
 * The constructor translates and clears, so the dialog is ready for a new job at once. Save works
 * only on the schedule page and closes with wrSave or wrSaveAndRun.
 */
#include "ui/wizards/uWizard_FilesBackup.h"

#include "base/DateTime.h"
#include "i18n/Translate.h"
#include "jobs/JobSettingsChecks.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/wizards/uWizard_FilesBackup_BackupType.h"
#include "ui/wizards/uWizard_FilesBackup_Destination.h"
#include "ui/wizards/uWizard_FilesBackup_Sources.h"
#include "ui/wizards/WizardSchedulePage.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The table is indexed by page index, so its order matches the addWidget order below and the TPage
// values.
const char* const kPageTitles[] = {"What do you want to backup?", "Where to store your backup?",
                                   "How do you want to backup?", "When to start backup?"};

} // namespace

TfrmWizard_FilesBackup::TfrmWizard_FilesBackup(TfrmAddTime& addTime, TfrmListViewer& listViewer,
                                               QWidget* parent)
    : QDialog(parent), lbPageTitle(new QLabel(this)), cpWizard(new QStackedWidget(this)),
      cardWizard_Sources(new TFilesWizardSourcesPage(listViewer, cpWizard)),
      cardWizard_Destination(new TFilesWizardDestinationPage(cpWizard)),
      cardWizard_BackupType(new TFilesWizardBackupTypePage(cpWizard)),
      cardWizard_Scheduler(new TWizardSchedulePage(addTime, cpWizard)), btBack(new QPushButton(this)),
      btNext(new QPushButton(this)), btDone(new QToolButton(this)), acSave(new QAction(this)),
      acSaveAndRun(new QAction(this)), btCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmWizard_FilesBackup"));
    lbPageTitle->setObjectName(QStringLiteral("lbPageTitle"));
    cpWizard->setObjectName(QStringLiteral("cpWizard"));
    btBack->setObjectName(QStringLiteral("btBack"));
    btNext->setObjectName(QStringLiteral("btNext"));
    btDone->setObjectName(QStringLiteral("btDone"));
    acSave->setObjectName(QStringLiteral("acSave"));
    acSaveAndRun->setObjectName(QStringLiteral("acSaveAndRun"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    setWindowTitle(QStringLiteral(ZORVAN_APP_TITLE " 1.0"));
    setSizeGripEnabled(true);

    QFont titleFont = lbPageTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lbPageTitle->setFont(titleFont);
    cpWizard->addWidget(cardWizard_Sources);
    cpWizard->addWidget(cardWizard_Destination);
    cpWizard->addWidget(cardWizard_BackupType);
    cpWizard->addWidget(cardWizard_Scheduler);

    // "Save" itself, or either entry of its menu.
    auto* saveMenu = new QMenu(btDone);
    saveMenu->addAction(acSave);
    saveMenu->addAction(acSaveAndRun);
    btDone->setMenu(saveMenu);
    btDone->setPopupMode(QToolButton::MenuButtonPopup);
    btDone->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Save gets at least Next's size so the two buttons line up.
    btDone->setMinimumSize(btNext->sizeHint());
    btNext->setDefault(true);
    // Back and Cancel never become the default when focused, so Enter goes to Next.
    for (QPushButton* button : {btBack, btCancel})
        button->setAutoDefault(false);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btBack);
    buttons->addWidget(btNext);
    buttons->addSpacing(12);
    buttons->addWidget(btDone);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPageTitle);
    layout->addSpacing(6);
    layout->addWidget(cpWizard, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);
    resize(720, 560);

    connect(btBack, &QPushButton::clicked, this, &TfrmWizard_FilesBackup::btBackClick);
    connect(btNext, &QPushButton::clicked, this, &TfrmWizard_FilesBackup::btNextClick);
    // The face of Save and its Save entry both give wrSave; only Save and Run gives wrSaveAndRun.
    connect(btDone, &QToolButton::clicked, this, [this] { btDoneClick(wrSave); });
    connect(acSave, &QAction::triggered, this, [this] { btDoneClick(wrSave); });
    connect(acSaveAndRun, &QAction::triggered, this, [this] { btDoneClick(wrSaveAndRun); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Captions are set first, then ClearControls opens the first page and sets its title.
    TranslateCaptions();
    ClearControls();
}

TfrmWizard_FilesBackup::~TfrmWizard_FilesBackup() = default;

void TfrmWizard_FilesBackup::SetPasswordDialog(TfrmPassword& dialog)
{
    cardWizard_Destination->SetPasswordDialog(dialog);
}

void TfrmWizard_FilesBackup::ClearControls()
{
    // EditingJob is cleared here, so an edit must set it after this call.
    EditingJob = false;
    cardWizard_Sources->Clear();
    cardWizard_Destination->Clear();
    cardWizard_BackupType->Clear();
    cardWizard_Scheduler->ClearControls();
    ShowPage(pgSources);
}

void TfrmWizard_FilesBackup::JobToControls(const TJob_FilesAndFolders& job)
{
    // Unlike ClearControls, this leaves EditingJob as it is; each page replaces its own fields
    // from the job.
    cardWizard_Sources->Load(job.Settings.Sources);
    cardWizard_Destination->Load(job);
    cardWizard_BackupType->Load(job.Settings.Backup);
    cardWizard_Scheduler->ScheduleToControls(job.SchedulingSettings);
    ShowPage(pgSources);
}

void TfrmWizard_FilesBackup::ControlsToJob(TJob_FilesAndFolders& job)
{
    cardWizard_Sources->Save(job.Settings.Sources);
    cardWizard_Destination->Save(job);
    cardWizard_BackupType->Save(job.Settings.Backup);
    // The flag is derived from the backup type just saved, so the backup type page's Save must
    // come first.
    job.NewSubfolderIsCreatedForEachBackup = job.Settings.Backup.BackupType != btSync;
    cardWizard_Scheduler->ControlsToSchedule(job.SchedulingSettings);
    job.SchedulingSettings.LastModificationDateTime = Now();
}

QString TfrmWizard_FilesBackup::GetDuplicatedNamesOfFoldersOrFiles() const
{
    // The leading :: selects the global function of the same name rather than this member.
    return ::GetDuplicatedNamesOfFoldersOrFiles(cardWizard_Sources->CheckedPaths());
}

TWizardResult TfrmWizard_FilesBackup::ShowModalResult()
{
    // The result and captions are reset each time before exec.
    FormShow();
    exec();
    return resultCode;
}

void TfrmWizard_FilesBackup::TranslateCaptions()
{
    // The title uses the current page, so retranslating keeps the page that is showing.
    lbPageTitle->setText(Translate(QString::fromLatin1(kPageTitles[cpWizard->currentIndex()])));
    btBack->setText(Translate(QStringLiteral("Back")));
    btNext->setText(Translate(QStringLiteral("Next")));
    btDone->setText(Translate(QStringLiteral("Save")));
    acSave->setText(Translate(QStringLiteral("Save")));
    acSaveAndRun->setText(Translate(QStringLiteral("Save && Run")));
    btCancel->setText(Translate(QStringLiteral("Cancel")));
    cardWizard_Sources->TranslateCaptions();
    cardWizard_Destination->TranslateCaptions();
    cardWizard_BackupType->TranslateCaptions();
    cardWizard_Scheduler->SetCaptions();
}

void TfrmWizard_FilesBackup::FormShow()
{
    resultCode = wrCancelled;
    TranslateCaptions();
}

void TfrmWizard_FilesBackup::ShowPage(int index)
{
    cpWizard->setCurrentIndex(index);
    lbPageTitle->setText(Translate(QString::fromLatin1(kPageTitles[index])));
    btBack->setEnabled(index > 0);
    // With four pages, Next is enabled on pages 0 to 2, and Save only on page 3.
    btNext->setEnabled(index < cpWizard->count() - 1);
    btDone->setEnabled(index == cpWizard->count() - 1);
    // Next is the default button only while it is enabled.
    btNext->setDefault(index < cpWizard->count() - 1);
}

void TfrmWizard_FilesBackup::btNextClick()
{
    const int page = cpWizard->currentIndex();
    // Only the sources and destination pages are checked here. The backup type page moves on
    // without a check, and the schedule waits for Save.
    if (page == pgSources && !cardWizard_Sources->CheckBeforeNext())
        return;
    if (page == pgDestination && !cardWizard_Destination->CheckBeforeNext())
        return;
    // On the last page nothing happens.
    if (page < cpWizard->count() - 1)
        ShowPage(page + 1);
}

void TfrmWizard_FilesBackup::btBackClick()
{
    if (cpWizard->currentIndex() > 0)
        ShowPage(cpWizard->currentIndex() - 1);
}

void TfrmWizard_FilesBackup::btDoneClick(TWizardResult code)
{
    // Ignored unless the schedule page is showing.
    if (cpWizard->currentIndex() != pgScheduler)
        return;
    const TSettingsCheck check = CheckSchedule(cardWizard_Scheduler->Schedule());
    if (check.Refused()) {
        // A refused schedule keeps the wizard open on this page.
        ShowMessageDialog(check.Message, mtWarning, mbOK, 0, this);
        return;
    }
    // The result is stored before accept so ShowModalResult returns it once exec ends.
    resultCode = code;
    accept();
}
