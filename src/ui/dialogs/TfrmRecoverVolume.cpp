/*
 * Lets the user pick a backup version, a volume and a target file for a drive image recovery, and
 * checks and confirms the target before accepting. ChooseRecovery fills both combos from its
 * lists, runs the dialog modally and copies the choices into the request. Between OK and
 * acceptance, btOKClick asks the Refusal callback for a reason to refuse, then asks a yes/no
 * question worded with the Describe callback's text. The targets list is kept in a member so that
 * changing the volume can propose the target with the same index.
 */
#include "ui/dialogs/TfrmRecoverVolume.h"

#include "base/Placeholders.h"
#include "i18n/Translate.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/widgets/DialogButtons.h"
#include "ui/widgets/FileChooser.h"
#include "ui/widgets/NamedWidget.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Either callback in `checks` may be empty; btOKClick then skips the refusal, or uses the bare
// target text in the question.
TfrmRecoverVolume::TfrmRecoverVolume(TChecks checks, QWidget* parent)
    : QDialog(parent), checks(std::move(checks))
{
    setObjectName(QStringLiteral("frmRecoverVolume"));
    lbVersion = MakeNamed<QLabel>(this, "lbVersion");
    cbVersion = MakeNamed<QComboBox>(this, "cbVersion");
    lbVolume = MakeNamed<QLabel>(this, "lbVolume");
    cbVolume = MakeNamed<QComboBox>(this, "cbVolume");
    lbRecoveryTarget = MakeNamed<QLabel>(this, "lbRecoveryTarget");
    edRecoveryTarget = MakeNamed<QLineEdit>(this, "edRecoveryTarget");
    btSelectTarget = MakeNamed<QPushButton>(this, "btSelectTarget");
    btOK = MakeNamed<QPushButton>(this, "btOK");
    btCancel = MakeNamed<QPushButton>(this, "btCancel");
    lbVersion->setBuddy(cbVersion);
    lbVolume->setBuddy(cbVolume);
    lbRecoveryTarget->setBuddy(edRecoveryTarget);
    btOK->setDefault(true);
    btCancel->setAutoDefault(false);
    edRecoveryTarget->setMinimumWidth(380);

    auto* target = new QHBoxLayout;
    target->addWidget(edRecoveryTarget, 1);
    target->addWidget(btSelectTarget);
    auto* fields = new QGridLayout;
    fields->addWidget(lbVersion, 0, 0);
    fields->addWidget(cbVersion, 0, 1);
    fields->addWidget(lbVolume, 1, 0);
    fields->addWidget(cbVolume, 1, 1);
    fields->addWidget(lbRecoveryTarget, 2, 0);
    fields->addLayout(target, 2, 1);
    QDialogButtonBox* buttons = DialogButtons(this, btOK, btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // targets.value gives an empty string for an index past the list's end or for -1 (an emptied
    // combo), so a volume with no proposed target clears the edit.
    connect(cbVolume, &QComboBox::currentIndexChanged, this,
            [this](int index) { edRecoveryTarget->setText(targets.value(index)); });
    connect(btSelectTarget, &QPushButton::clicked, this, [this] {
        // The chooser opens in the folder of the current target, and an empty name returned from
        // it leaves the target unchanged.
        const QString file = ChooseOpenFileName(this, Translate(QStringLiteral("Choose a volume file")),
                                                QFileInfo(edRecoveryTarget->text()).path(), QString());
        if (!file.isEmpty())
            edRecoveryTarget->setText(file);
    });
    connect(btOK, &QPushButton::clicked, this, &TfrmRecoverVolume::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmRecoverVolume::ChooseRecovery(const QList<TImageVersionInfo>& versionList,
                                       const QStringList& volumes, const QStringList& volumeTargets,
                                       TRecoveryRequest& request)
{
    // FormShow runs first, so the captions are translated afresh and the result is reset before
    // the lists are filled.
    FormShow();
    versions = versionList;
    // targets is set before the volume combo is cleared and refilled, because those changes fire
    // currentIndexChanged and its handler already reads this list.
    targets = volumeTargets;
    // The combo is rebuilt on every call, and each item's data is the version identifier;
    // request.Version gets that identifier, not the shown text.
    cbVersion->clear();
    // Newest first: the one a recovery usually wants.
    for (qsizetype i = versions.size() - 1; i >= 0; --i)
        cbVersion->addItem(versions[i].BackupTime + QStringLiteral("  (") + versions[i].Volumes + ')',
                           versions[i].Identifier);
    cbVolume->clear();
    cbVolume->addItems(volumes);
    cbVolume->setCurrentIndex(0);
    // The target is set directly as well, so the edit is right even when selecting index 0 signals
    // no change.
    edRecoveryTarget->setText(targets.value(0));
    if (exec() != QDialog::Accepted)
        return false;
    request.Version = cbVersion->currentData().toString();
    request.Volume = cbVolume->currentText();
    // The target is trimmed the same way as in btOKClick, so the request carries exactly the text
    // that was checked and confirmed.
    request.Target = edRecoveryTarget->text().trimmed();
    return true;
}

void TfrmRecoverVolume::FormShow()
{
    setResult(0);
    setWindowTitle(' ' + Translate(QStringLiteral("Recover Volume")));
    lbVersion->setText(Translate(QStringLiteral("Backup version:")));
    cbVersion->setAccessibleName(lbVersion->text());
    lbVolume->setText(Translate(QStringLiteral("Volume:")));
    cbVolume->setAccessibleName(lbVolume->text());
    lbRecoveryTarget->setText(Translate(QStringLiteral("Recover onto:")));
    edRecoveryTarget->setAccessibleName(lbRecoveryTarget->text());
    btSelectTarget->setText(Translate(QStringLiteral("Select...")));
    btSelectTarget->setAccessibleName(Translate(QStringLiteral("Choose a volume file")));
    btOK->setText(Translate(QStringLiteral("Recover")));
    btOK->setAccessibleName(btOK->text());
    btCancel->setText(Translate(QStringLiteral("Cancel")));
    btCancel->setAccessibleName(btCancel->text());
}

void TfrmRecoverVolume::btOKClick()
{
    const QString target = edRecoveryTarget->text().trimmed();
    // A missing Refusal callback means no refusal; an empty reason lets the target pass.
    const QString refusal = checks.Refusal ? checks.Refusal(target) : QString();
    if (!refusal.isEmpty()) {
        ShowMessageDialog(refusal, mtError, mbOK, 0, this);
        return;
    }
    // The shown version loses its "  (volumes)" suffix because section keeps only the text before
    // the first "  (": "T1  (C:)" becomes "T1". The list gives the volume, the version and the
    // target description in that order.
    const QString question =
        FillPlaceholders(
            Translate(QStringLiteral("Recovering volume %s from the backup of %s replaces all data on "
                                     "%s.")),
            {cbVolume->currentText(), cbVersion->currentText().section(QStringLiteral("  ("), 0, 0),
             checks.Describe ? checks.Describe(target) : target}) +
        QStringLiteral("\n\n") + Translate(QStringLiteral("Do you want to continue?"));
    // Answering No leaves the dialog open so another target can be chosen; it does not reject the
    // dialog.
    if (ShowMessageDialog(question, mtConfirmation, mbYesNo, 0, this) == mrYes)
        accept();
}
