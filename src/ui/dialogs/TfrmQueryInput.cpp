/*
 * Builds a one-off modal dialog with a wrapped prompt above a line edit that starts with the
 * caller's value. QueryInput creates the dialog on the stack, runs exec and copies the edit's text
 * back only when it was accepted.
 */
#include "ui/dialogs/TfrmQueryInput.h"

#include "i18n/Translate.h"
#include "ui/widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmQueryInput::TfrmQueryInput(const QString& caption, const QString& prompt, const QString& value,
                               QWidget* parent)
    : QDialog(parent), Label1(new QLabel(this)), Edit1(new QLineEdit(this)), Button1(new QPushButton(this)),
      Button2(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmQueryInput"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));

    setWindowTitle(' ' + caption);
    Label1->setWordWrap(true);
    Label1->setText(prompt);
    Label1->setBuddy(Edit1);
    // Because the edit starts with `value`, confirming straight away hands back that same text.
    Edit1->setText(value);
    Edit1->setMinimumWidth(340);
    Button1->setText(Translate(QStringLiteral("OK")));
    Button2->setText(Translate(QStringLiteral("Cancel")));
    Button1->setDefault(true);
    Button2->setAutoDefault(false);

    QDialogButtonBox* buttons = DialogButtons(this, Button1, Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The result starts at 0, the Rejected value, until OK or Cancel sets it.
    setResult(0);
}

QString TfrmQueryInput::Text() const
{
    return Edit1->text();
}

bool QueryInput(QWidget* parent, const QString& caption, const QString& prompt, QString& value)
{
    TfrmQueryInput dialog(caption, prompt, value, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Unlike the password dialog, the text is not trimmed, so leading and trailing spaces reach
    // the caller.
    value = dialog.Text();
    return true;
}
