#include "ui/dialogs/TfrmAddTime.h"

#include "i18n/Translate.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimeEdit>

namespace {
// A time edit that takes a time typed with its colons: after the second digit of a section the edit moves
// on by itself, and the colon typed next stands for that move instead of skipping one more section
// ("19:30:00" would become 19:00:30).
class TTypedTimeEdit final : public QTimeEdit
{
public:
    using QTimeEdit::QTimeEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString text = event->text();
        if (text == QLatin1String(":") && movedOnByDigit) {
            movedOnByDigit = false;
            event->accept();
            return;
        }
        const Section before = currentSection();
        QTimeEdit::keyPressEvent(event);
        movedOnByDigit = text.size() == 1 && text.at(0).isDigit() && currentSection() != before;
    }
    void focusInEvent(QFocusEvent* event) override
    {
        movedOnByDigit = false;
        QTimeEdit::focusInEvent(event);
    }

private:
    bool movedOnByDigit = false;
};
} // namespace

TfrmAddTime::TfrmAddTime(QWidget* parent)
    : QDialog(parent, Qt::Tool), dtpTime(new TTypedTimeEdit(this)), btOK(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmAddTime"));
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    btOK->setObjectName(QStringLiteral("btOK"));

    dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dtpTime->setTime(QTime(0, 0, 0));
    // Enter anywhere confirms.
    btOK->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(dtpTime);
    layout->addWidget(btOK);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
}

int TfrmAddTime::ShowModalResult()
{
    FormShow();
    return exec() == QDialog::Accepted ? 1 : 0;
}

QTime TfrmAddTime::ChosenTime() const
{
    return dtpTime->time();
}

void TfrmAddTime::SetTime(const QTime& time)
{
    dtpTime->setTime(time);
}

void TfrmAddTime::SetPickerEnabled(bool enabled)
{
    dtpTime->setEnabled(enabled);
}

void TfrmAddTime::FormShow()
{
    setResult(0);
    setWindowTitle(Translate(QStringLiteral("Add...")));
    btOK->setText(Translate(QStringLiteral("OK")));
    dtpTime->setFocus();
}
