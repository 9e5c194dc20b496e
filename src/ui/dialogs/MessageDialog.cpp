/*
 * Every message box first asks a hook kept in one static state. A queued answer is used first,
 * then the answer for all boxes; only when neither exists is a QMessageBox shown. Answered boxes
 * are recorded for tests to read, and the MessageDialogHook functions fill, clear and read that
 * state.
 */
#include "ui/dialogs/MessageDialog.h"

#include "i18n/Translate.h"

#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

#include <functional>
#include <optional>

namespace {

struct THookState
{
    // Queued answers are used oldest first, and each is used once. `answerAll` is the fallback
    // while the queue is empty, and `shown` records every box the hook answered.
    QQueue<std::function<TModalResult(const MessageDialogHook::TShownMessage&)>> answers;
    std::optional<TModalResult> answerAll;
    QList<MessageDialogHook::TShownMessage> shown;
};

THookState& hook()
{
    // One state for the process, made on first use.
    static THookState state;
    return state;
}

// The answer the hook gives for the next box, after recording it; none when the box is to be shown.
std::optional<TModalResult> hookedAnswer(const MessageDialogHook::TShownMessage& message)
{
    THookState& state = hook();
    std::optional<TModalResult> answer;
    // An answer for all boxes only applies once the queue is empty.
    if (!state.answers.isEmpty())
        answer = state.answers.dequeue()(message);
    else
        answer = state.answerAll;
    // Boxes actually shown are not recorded.
    if (answer)
        state.shown.append(message);
    return answer;
}

QString kindCaption(TMessageKind kind)
{
    switch (kind) {
    case mtWarning:
        return Translate(QStringLiteral("Warning"));
    case mtError:
        return Translate(QStringLiteral("Error"));
    case mtInformation:
        return Translate(QStringLiteral("Information"));
    case mtConfirmation:
        return Translate(QStringLiteral("Confirm"));
    case mtCustom:
        break;
    }
    // mtCustom, and any kind not listed above, uses the application title as the caption.
    return QStringLiteral(ZORVAN_APP_TITLE);
}

QMessageBox::Icon kindIcon(TMessageKind kind)
{
    switch (kind) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

TModalResult ShowMessageDialog(const QString& text, TMessageKind kind, TMessageButtons buttons,
                               int helpContext, QWidget* parent)
{
    Q_UNUSED(helpContext);
    const QString caption = kindCaption(kind);
    // The hook receives the translated caption, as the box would have shown it.
    if (const std::optional<TModalResult> answer = hookedAnswer({text, caption, kind, buttons, false}))
        return *answer;

    QMessageBox box(kindIcon(kind), caption, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("MessageDialog"));
    if (buttons == mbYesNo || buttons == mbYesNoDefaultNo) {
        QPushButton* yes = box.addButton(Translate(QStringLiteral("Yes")), QMessageBox::YesRole);
        QPushButton* no = box.addButton(Translate(QStringLiteral("No")), QMessageBox::NoRole);
        // Escape clicks No, so closing the box that way returns mrNo.
        box.setEscapeButton(no);
        box.setDefaultButton(buttons == mbYesNoDefaultNo ? no : yes);
    } else if (buttons == mbReplaceKeepBothSkip) {
        QPushButton* replace =
            box.addButton(Translate(QStringLiteral("Replace")), QMessageBox::DestructiveRole);
        QPushButton* keepBoth =
            box.addButton(Translate(QStringLiteral("Keep both")), QMessageBox::AcceptRole);
        QPushButton* skip = box.addButton(Translate(QStringLiteral("Skip")), QMessageBox::RejectRole);
        replace->setObjectName(QStringLiteral("btReplace"));
        keepBoth->setObjectName(QStringLiteral("btKeepBoth"));
        skip->setObjectName(QStringLiteral("btSkip"));
        box.setDefaultButton(keepBoth);
        box.setEscapeButton(keepBoth);
        box.exec();
        const QAbstractButton* clicked = box.clickedButton();
        // Enter and Escape both press Keep both, and this branch returns here. Every way of
        // closing other than Replace or Skip gives mrKeepBoth.
        return clicked == replace ? mrReplace : clicked == skip ? mrSkip : mrKeepBoth;
    } else {
        box.addButton(Translate(QStringLiteral("OK")), QMessageBox::AcceptRole);
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // No clicked button, for example a box closed without pressing one, gives mrCancel.
    if (!clicked)
        return mrCancel;
    // buttonRole takes a non-const pointer, hence the cast.
    switch (box.buttonRole(const_cast<QAbstractButton*>(clicked))) {
    case QMessageBox::YesRole:
        return mrYes;
    case QMessageBox::NoRole:
        return mrNo;
    case QMessageBox::AcceptRole:
        return mrOk;
    default:
        return mrCancel;
    }
}

void ShowPlainMessage(const QString& text, QWidget* parent)
{
    const QString caption = QStringLiteral(ZORVAN_APP_TITLE);
    // Any hook answer just keeps the box from showing, and the box is recorded with Plain set.
    if (hookedAnswer({text, caption, mtCustom, mbOK, true}))
        return;
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, parent);
    box.addButton(Translate(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box.exec();
}

namespace MessageDialogHook {

void answerNext(TModalResult result)
{
    // The fixed result ignores the message it is given.
    hook().answers.enqueue([result](const TShownMessage&) { return result; });
}

void answerNextWith(std::function<TModalResult(const TShownMessage&)> answer)
{
    hook().answers.enqueue(std::move(answer));
}

void answerAll(TModalResult result)
{
    // Stays in force for every later box until clearAnswers.
    hook().answerAll = result;
}

void clearAnswers()
{
    // Recorded boxes are kept; clearShown removes them.
    hook().answers.clear();
    hook().answerAll.reset();
}

QList<TShownMessage> shown()
{
    // A copy is returned, so later boxes do not change a list already read.
    return hook().shown;
}

void clearShown()
{
    hook().shown.clear();
}

} // namespace MessageDialogHook
