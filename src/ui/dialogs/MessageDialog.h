#pragma once
// The program's one message dialog and its plain message box. Tests answer the next boxes through
// MessageDialogHook instead of showing them, and read what would have been shown.
#include <QList>
#include <QString>

#include <functional>

class QWidget;

enum TMessageKind
{
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom
};

enum TMessageButtons
{
    mbOK,
    mbYesNo,
    mbYesNoDefaultNo,     // Enter answers No: for questions whose Yes destroys something
    mbReplaceKeepBothSkip // what to do with files in the way; Enter and Escape keep both
};

// The results a box returns (the values are those the program has always used).
enum TModalResult
{
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
    mrReplace = 20,
    mrKeepBoth = 21,
    mrSkip = 22
};

// Shows `text` (already translated and composed by the caller) in a modal box whose caption is the
// translated name of its kind ("Warning", "Error", "Information", "Confirm"), with translated
// buttons; returns the result of the button that closed it (any other way of closing: mrCancel).
// `helpContext` is kept for the callers that pass one; the box has no help.
TModalResult ShowMessageDialog(const QString& text, TMessageKind kind, TMessageButtons buttons,
                               int helpContext = 0, QWidget* parent = nullptr);

// The plain message box of refusals and notices: the application title as caption, no icon, OK.
void ShowPlainMessage(const QString& text, QWidget* parent = nullptr);

namespace MessageDialogHook {
struct TShownMessage
{
    QString Text;
    QString Caption;
    TMessageKind Kind = mtCustom;
    TMessageButtons Buttons = mbOK;
    bool Plain = false; // shown by ShowPlainMessage
};

// The next box is not shown: it returns `result` at once. Answers are used in the order given.
void answerNext(TModalResult result);
// The next box is not shown: `answer` is called with it (a test acts there, as a user would before
// pressing a button) and returns the result.
void answerNextWith(std::function<TModalResult(const TShownMessage&)> answer);
// Every box without a queued answer returns `result` instead of being shown (tests that must never
// block on a box); clearAnswers() switches it off again.
void answerAll(TModalResult result);
void clearAnswers();
// The boxes answered through the hook, oldest first.
QList<TShownMessage> shown();
void clearShown();
} // namespace MessageDialogHook
