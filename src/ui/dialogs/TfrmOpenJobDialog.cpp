/*
 * Builds a modal import dialog with a path field, a Browse button that opens a file chooser
 * filtered to the job file pattern, and Import/Cancel buttons. FormShow sets the texts, puts the
 * pattern into the info line and fills the field from DefaultPath. ShowModalResult returns 1 only
 * when btImportClick accepted. The finished connection empties DefaultPath however the dialog
 * closes, so a caller must set it again before each showing.
 */
#include "ui/dialogs/TfrmOpenJobDialog.h"

#include "base/Placeholders.h"
#include "i18n/Translate.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/widgets/DialogButtons.h"
#include "ui/widgets/FileChooser.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString JobFileExtension = QStringLiteral(".kxj");

QString JobFileFilter()
{
    // The wildcard pattern, "*.kxj", serves as the chooser's filter and is also quoted in both
    // messages.
    return '*' + JobFileExtension;
}

} // namespace

TfrmOpenJobDialog::TfrmOpenJobDialog(QWidget* parent)
    : QDialog(parent), lbInfo(new QLabel(this)), lbJobFile(new QLabel(this)), edJobFile(new QLineEdit(this)),
      btBrowse(new QPushButton(this)), btImport(new QPushButton(this)), btCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmOpenJobDialog"));
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbJobFile->setObjectName(QStringLiteral("lbJobFile"));
    edJobFile->setObjectName(QStringLiteral("edJobFile"));
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    btImport->setObjectName(QStringLiteral("btImport"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    lbInfo->setWordWrap(true);
    lbJobFile->setBuddy(edJobFile);

    btImport->setDefault(true);
    btBrowse->setAutoDefault(false);
    btCancel->setAutoDefault(false);

    auto* path = new QHBoxLayout;
    path->addWidget(lbJobFile);
    path->addWidget(edJobFile, 1);
    path->addWidget(btBrowse);
    QDialogButtonBox* buttons = DialogButtons(this, btImport, btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbInfo);
    layout->addSpacing(6);
    layout->addLayout(path);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    edJobFile->setMinimumWidth(380);

    connect(btBrowse, &QPushButton::clicked, this, &TfrmOpenJobDialog::btBrowseClick);
    connect(btImport, &QPushButton::clicked, this, &TfrmOpenJobDialog::btImportClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // finished is emitted on accept and reject alike, so a default path applies to one showing
    // only.
    connect(this, &QDialog::finished, this, [this] { DefaultPath.clear(); });
}

int TfrmOpenJobDialog::ShowModalResult()
{
    FormShow();
    return exec() == QDialog::Accepted ? 1 : 0;
}

QString TfrmOpenJobDialog::JobFilePath() const
{
    return edJobFile->text();
}

void TfrmOpenJobDialog::FormShow()
{
    setResult(0);
    setWindowTitle(Translate(QStringLiteral("Import")));
    lbInfo->setText(Translate(QStringLiteral("You can import job directly from the storage.")) + ' ' +
                    FillPlaceholders(Translate(QStringLiteral(
                                         "Click \"Browse...\" and find the job file (%s) on your storage.")),
                                     {JobFileFilter()}));
    lbJobFile->setText(Translate(QStringLiteral("Job File:")));
    btBrowse->setText(Translate(QStringLiteral("Browse...")));
    btImport->setText(Translate(QStringLiteral("Import")));
    btCancel->setText(Translate(QStringLiteral("Cancel")));
    // An empty DefaultPath leaves the field empty.
    edJobFile->setText(DefaultPath);
    edJobFile->setFocus();
}

void TfrmOpenJobDialog::btBrowseClick()
{
    // The field's current text is passed to the chooser as its starting point.
    const QString chosen =
        ChooseOpenFileName(this, Translate(QStringLiteral("Import")), edJobFile->text(), JobFileFilter());
    // An empty result leaves the field as it was.
    if (!chosen.isEmpty())
        edJobFile->setText(chosen);
}

void TfrmOpenJobDialog::btImportClick()
{
    // This is a case-sensitive substring test, not a check of the ending: "a.kxj.bak" passes and
    // "a.KXJ" is refused.
    if (!edJobFile->text().contains(JobFileExtension)) {
        ShowMessageDialog(
            FillPlaceholders(Translate(QStringLiteral("Click \"Browse...\" and find the job file %s.")),
                             {JobFileFilter()}),
            mtError, mbOK, 0, this);
        // The dialog stays open on the refusal so the user can browse again.
        return;
    }
    accept();
}
