/*
 * Builds a modal password prompt with a label, a line edit that is masked while the box below it
 * is unchecked, a "Show password" check box and OK/Cancel buttons, at a fixed size.
 * ShowModalResult first calls FormShow, which sets the captions and clears and masks the edit,
 * then runs exec and turns acceptance into 1 and anything else into 0. EnteredPassword is read
 * after it returns, and the check box switches the echo mode through chShowPasswordClick.
 */
#include "ui/dialogs/TfrmEnterPassword.h"

#include "i18n/Translate.h"
#include "ui/widgets/DialogButtons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEnterPassword::TfrmEnterPassword(QWidget* parent)
    : QDialog(parent), lbPassword(new QLabel(this)), edPassword(new QLineEdit(this)),
      chShowPassword(new QCheckBox(this)), btOK(new QPushButton(this)), btCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmEnterPassword"));
    edPassword->setObjectName(QStringLiteral("edPassword"));
    chShowPassword->setObjectName(QStringLiteral("chShowPassword"));
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // The buddy makes a mnemonic in the label's caption move the focus to the edit.
    lbPassword->setBuddy(edPassword);

    // Enter confirms wherever the focus is, even on "Cancel".
    btOK->setDefault(true);
    btCancel->setAutoDefault(false);

    QDialogButtonBox* buttons = DialogButtons(this, btOK, btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPassword);
    layout->addWidget(edPassword);
    layout->addWidget(chShowPassword);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // SetFixedSize pins the window to the layout's size hint, so it cannot be resized, and the
    // 300-pixel minimum on the edit sets its width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edPassword->setMinimumWidth(300);

    connect(chShowPassword, &QCheckBox::toggled, this, &TfrmEnterPassword::chShowPasswordClick);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmEnterPassword::ShowModalResult()
{
    FormShow();
    return exec() == QDialog::Accepted ? 1 : 0;
}

QString TfrmEnterPassword::EnteredPassword() const
{
    return edPassword->text();
}

void TfrmEnterPassword::FormShow()
{
    // Drops any result left over from an earlier showing before the dialog runs again.
    setResult(0);
    setWindowTitle(' ' + Translate(QStringLiteral("Enter Password")));
    lbPassword->setText(Translate(QStringLiteral("Password:")));
    chShowPassword->setText(Translate(QStringLiteral("Show password")));
    btOK->setText(Translate(QStringLiteral("OK")));
    btCancel->setText(Translate(QStringLiteral("Cancel")));

    edPassword->clear();
    chShowPassword->setChecked(false);
    // On the first showing the box is already unchecked while the edit is still unmasked, so
    // setChecked(false) emits no toggled signal. This direct call masks the edit anyway.
    chShowPasswordClick(false);
    edPassword->setFocus();
}

void TfrmEnterPassword::chShowPasswordClick(bool checked)
{
    edPassword->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}
