/*
 * Tests the application's small modal dialogs with gtest. Each test registers a whenShown callback
 * under the dialog's object name, then calls the dialog's entry point. While the dialog is up, the
 * callback works its widgets, and the test then checks the return value and the values handed
 * back. MessageDialogHook records message boxes and answers them from a configured answer, and
 * FileChooserHook hands out open-file answers queued ahead of time. The fixture resets both hooks
 * around every test, so recorded messages and queued answers never carry over from one test to the
 * next.
 */
#include "support/gui/ModalSteps.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/TfrmAddTime.h"
#include "ui/dialogs/TfrmListViewer.h"
#include "ui/dialogs/TfrmNewBackupJob.h"
#include "ui/dialogs/TfrmOpenJobDialog.h"
#include "ui/dialogs/TfrmPassword.h"
#include "ui/dialogs/TfrmQueryInput.h"
#include "ui/widgets/FileChooser.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeEdit>

using namespace ModalSteps;

namespace {

class SmallDialogsTest : public testing::Test
{
protected:
    // answerAll(mrOk) makes every message box a dialog raises return OK at once. The one test that
    // needs a real box clears this default itself and restores it afterwards.
    void SetUp() override
    {
        MessageDialogHook::clearAnswers();
        MessageDialogHook::clearShown();
        MessageDialogHook::answerAll(mrOk);
        FileChooserHook::clearAnswers();
    }
    void TearDown() override
    {
        MessageDialogHook::clearAnswers();
        MessageDialogHook::clearShown();
        FileChooserHook::clearAnswers();
    }

    // Gathers the text of each recorded message box in the order they were shown, so a test can
    // compare the whole sequence in one check. The list is empty when no box appeared.
    static QStringList shownTexts()
    {
        QStringList texts;
        for (const MessageDialogHook::TShownMessage& message : MessageDialogHook::shown())
            texts << message.Text;
        return texts;
    }
};

TEST_F(SmallDialogsTest, PasswordsMustMatchApartFromOuterBlanks)
{
    TfrmPassword dialog;
    QString password = "old";
    bool stayedOpen = false;
    whenShown("frmPassword", [&](QWidget& shown) {
        EXPECT_EQ(shown.windowTitle(), " Set Password");
        EXPECT_EQ(child<QLineEdit>(shown, "Edit1")->echoMode(), QLineEdit::Password);
        setText(shown, "Edit1", "secret");
        setText(shown, "Edit2", "secreT");
        // The two edits differ only in letter case, so OK must report the mismatch and leave the
        // dialog open. stayedOpen captures that before the second attempt.
        click(shown, "Button2");
        stayedOpen = shown.isVisible();
        // Blanks at the ends do not count; Enter confirms like "OK".
        setText(shown, "Edit2", "  secret ");
        setText(shown, "Edit1", " secret");
        // Enter pressed on the checkbox still confirms, and the blanks at both ends are stripped,
        // so the stored password becomes "secret".
        QTest::keyClick(child<QCheckBox>(shown, "CheckBox1"), Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.ChangePassword(password));
    EXPECT_TRUE(stayedOpen);
    // Exactly one message, the error from the first attempt, proves the second attempt passed
    // without a complaint.
    EXPECT_EQ(shownTexts(), QStringList{"Passwords do not match."});
    EXPECT_EQ(MessageDialogHook::shown().at(0).Kind, mtError);
    EXPECT_EQ(password, "secret");

    // Shown again: empty edits; "Show password" unmasks both; "Cancel" keeps the old password.
    QString seen = "unset";
    whenShown("frmPassword", [&](QWidget& shown) {
        // The texts of both edits are joined, so an empty result proves that both were cleared on
        // the new showing.
        seen = child<QLineEdit>(shown, "Edit1")->text() + child<QLineEdit>(shown, "Edit2")->text();
        child<QCheckBox>(shown, "CheckBox1")->click();
        EXPECT_EQ(child<QLineEdit>(shown, "Edit2")->echoMode(), QLineEdit::Normal);
        setText(shown, "Edit1", "other");
        setText(shown, "Edit2", "other");
        click(shown, "Button1");
    });
    EXPECT_FALSE(dialog.ChangePassword(password));
    EXPECT_EQ(seen, "");
    EXPECT_EQ(password, "secret");

    // An empty confirmed pair clears the password.
    whenShown("frmPassword", [&](QWidget& shown) { click(shown, "Button2"); });
    // The edits start empty on this showing, so OK confirms a matching empty pair and the password
    // is set to the empty string.
    EXPECT_TRUE(dialog.ChangePassword(password));
    EXPECT_EQ(password, "");
}

TEST_F(SmallDialogsTest, QueryInputReturnsTheTextAsTyped)
{
    QString value = "Docs";
    whenShown("frmQueryInput", [](QWidget& shown) {
        EXPECT_EQ(shown.windowTitle(), " Rename Job");
        EXPECT_EQ(child<QLabel>(shown, "Label1")->text(), "New job name:");
        EXPECT_EQ(child<QLineEdit>(shown, "Edit1")->text(), "Docs");
        // Unlike the password dialog, this one keeps the surrounding blanks, so the value comes
        // back exactly as typed.
        setText(shown, "Edit1", "  Work  ");
        QTest::keyClick(child<QLineEdit>(shown, "Edit1"), Qt::Key_Return);
    });
    EXPECT_TRUE(QueryInput(nullptr, "Rename Job", "New job name:", value));
    EXPECT_EQ(value, "  Work  ");

    whenShown("frmQueryInput", [](QWidget& shown) {
        setText(shown, "Edit1", "ignored");
        click(shown, "Button2");
    });
    // Cancel returns false and leaves value as the previous successful call set it.
    EXPECT_FALSE(QueryInput(nullptr, "Rename Job", "New job name:", value));
    EXPECT_EQ(value, "  Work  ");
}

TEST_F(SmallDialogsTest, AddTimeResultIsResetOnEveryShowing)
{
    TfrmAddTime dialog;
    dialog.SetTime(QTime(0, 0, 0));
    whenShown("frmAddTime", [](QWidget& shown) {
        EXPECT_EQ(shown.windowTitle(), "Add...");
        child<QTimeEdit>(shown, "dtpTime")->setTime(QTime(7, 30, 15));
        click(shown, "btOK");
    });
    // ShowModalResult returns 1 for OK, and ChosenTime then holds the edit's time.
    EXPECT_EQ(dialog.ShowModalResult(), 1);
    EXPECT_EQ(dialog.ChosenTime(), QTime(7, 30, 15));

    // Closed with the title bar's button (or Escape) after an earlier "OK": nothing chosen.
    whenShown("frmAddTime", [](QWidget& shown) { shown.close(); });
    // The result is 0 even though the previous showing ended with OK, so the result must be reset
    // at each showing, not kept.
    EXPECT_EQ(dialog.ShowModalResult(), 0);
    whenShown("frmAddTime", [](QWidget& shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    EXPECT_EQ(dialog.ShowModalResult(), 0);
    // Enter anywhere confirms.
    whenShown("frmAddTime",
              [](QWidget& shown) { QTest::keyClick(child<QTimeEdit>(shown, "dtpTime"), Qt::Key_Return); });
    EXPECT_EQ(dialog.ShowModalResult(), 1);
}

// A time typed as it is written, with its colons, lands in its sections: the colon after two digits
// that already moved on to the next section does not skip another one.
TEST_F(SmallDialogsTest, AddTimeTakesATimeTypedWithItsColons)
{
    TfrmAddTime dialog;
    // Each pair gives the typed keys and the time expected. In "7:05:09" it is the colon that ends
    // the one-digit hour. In "193000" the sections advance by digit count alone.
    for (const auto& [typed, expected] : {std::pair<const char*, QTime>{"19:30:00", QTime(19, 30, 0)},
                                          {"193000", QTime(19, 30, 0)},
                                          {"7:05:09", QTime(7, 5, 9)},
                                          {"08:15:45", QTime(8, 15, 45)}}) {
        dialog.SetTime(QTime(0, 0, 0));
        whenShown("frmAddTime", [typed](QWidget& shown) {
            auto* edit = child<QTimeEdit>(shown, "dtpTime");
            // As the dialog opens and the edit gets the focus (offscreen windows are never active).
            QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
            // sendEvent delivers the focus event synchronously, so the edit is in its focused
            // state before the keys arrive.
            QApplication::sendEvent(edit, &focus);
            QTest::keyClicks(edit, QString::fromLatin1(typed));
            click(shown, "btOK");
        });
        EXPECT_EQ(dialog.ShowModalResult(), 1);
        EXPECT_EQ(dialog.ChosenTime(), expected) << typed;
    }
}

// The question about files in the way: Enter and Escape keep both, and each button gives its answer.
TEST_F(SmallDialogsTest, ReplaceKeepBothSkipDefaultsToKeepingBoth)
{
    // With no preset answer, the real box is shown and its keys and buttons decide the result.
    MessageDialogHook::clearAnswers();
    const QString text = "2 files in the output directory are newer than the copies to be restored.";
    whenShown("MessageDialog", [](QWidget& box) {
        // An image of the box is saved to a file before it is answered. None of the checks depend
        // on that file.
        box.grab().save("/tmp/restore16-shots/newer-files-question.png");
        QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageDialog(text, mtConfirmation, mbReplaceKeepBothSkip), mrKeepBoth);
    whenShown("MessageDialog", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(ShowMessageDialog(text, mtConfirmation, mbReplaceKeepBothSkip), mrKeepBoth);
    // Each button name is paired with the result it must return.
    for (const auto& [button, answer] :
         {std::pair{"btReplace", mrReplace}, {"btSkip", mrSkip}, {"btKeepBoth", mrKeepBoth}}) {
        whenShown("MessageDialog", [button](QWidget& box) { click(box, button); });
        EXPECT_EQ(ShowMessageDialog(text, mtConfirmation, mbReplaceKeepBothSkip), answer) << button;
    }
    // Puts back the OK default set in SetUp.
    MessageDialogHook::answerAll(mrOk);
}

TEST_F(SmallDialogsTest, ListViewerShowsFoldersWithoutTheirStar)
{
    EXPECT_EQ(TfrmListViewer::ListText({"/home/ann/Work/*", "/*", "/home/ann/notes.txt", "a*"}),
              "/home/ann/Work\n/\n/home/ann/notes.txt\na*");
    TfrmListViewer dialog;
    QString text;
    whenShown("frmListViewer", [&](QWidget& shown) {
        EXPECT_EQ(shown.windowTitle(), "View as list");
        EXPECT_EQ(child<QLabel>(shown, "Label1")->text(), "View as list:");
        text = child<QPlainTextEdit>(shown, "Memo1")->toPlainText();
        EXPECT_TRUE(child<QPlainTextEdit>(shown, "Memo1")->isReadOnly());
        click(shown, "btOK");
    });
    // ShowList opens the dialog with the list's text in the read-only memo.
    dialog.ShowList({"/data/*", "/etc/fstab"});
    EXPECT_EQ(text, "/data\n/etc/fstab");
}

TEST_F(SmallDialogsTest, NewJobStartsEmptyWithFilesAndFolders)
{
    TfrmNewBackupJob dialog;
    whenShown("frmNewBackupJob", [](QWidget& shown) {
        EXPECT_EQ(shown.windowTitle(), "New Backup Job");
        child<QRadioButton>(shown, "rbDriveBackup")->setChecked(true);
        setText(shown, "edJobName", " System ");
        // Enter in the name edit confirms the dialog, and the name is returned with its blanks.
        QTest::keyClick(child<QLineEdit>(shown, "edJobName"), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.ShowModalResult(), 1);
    EXPECT_EQ(dialog.JobName(), " System ");
    EXPECT_TRUE(dialog.DriveImageChosen());

    bool emptyFilesChosenFocused = false;
    whenShown("frmNewBackupJob", [&](QWidget& shown) {
        auto* name = child<QLineEdit>(shown, "edJobName");
        (void)QTest::qWaitFor([&] { return name->hasFocus(); }, 2000);
        // On the second showing the name is empty, files and folders is selected again, and the
        // name edit has focus, even though the first showing chose a drive image.
        emptyFilesChosenFocused = name->text().isEmpty() && name->hasFocus() &&
                                  child<QRadioButton>(shown, "rbFilesAndFolders")->isChecked();
        click(shown, "btCancel");
    });
    EXPECT_EQ(dialog.ShowModalResult(), 0);
    EXPECT_TRUE(emptyFilesChosenFocused);
    // After Cancel, DriveImageChosen reflects the reset radio buttons rather than the earlier
    // choice.
    EXPECT_FALSE(dialog.DriveImageChosen());
}

TEST_F(SmallDialogsTest, ImportDialogTakesAJobFileOnly)
{
    TfrmOpenJobDialog dialog;
    // DefaultPath fills edJobFile when the dialog opens.
    dialog.DefaultPath = "/media/usb/Docs";
    // The next open-file chooser returns this path, as if the user had picked it.
    FileChooserHook::answerNextOpenFile("//server/share/backups/Docs.kxj");
    QString before;
    QString afterBrowse;
    whenShown("frmOpenJobDialog", [&](QWidget& shown) {
        EXPECT_EQ(shown.windowTitle(), "Import");
        EXPECT_EQ(child<QLabel>(shown, "lbInfo")->text(),
                  "You can import job directly from the storage. Click \"Browse...\" and find the job file "
                  "(*.kxj) on your storage.");
        before = child<QLineEdit>(shown, "edJobFile")->text();
        // The prefilled path has no ".kxj" ending, so Import shows the hint and keeps the dialog
        // open.
        click(shown, "btImport");
        click(shown, "btBrowse");
        afterBrowse = child<QLineEdit>(shown, "edJobFile")->text();
        // After Browse has filled in the chosen job file, Import accepts it and closes the dialog
        // with result 1.
        click(shown, "btImport");
    });
    EXPECT_EQ(dialog.ShowModalResult(), 1);
    EXPECT_EQ(before, "/media/usb/Docs");
    EXPECT_EQ(shownTexts(), QStringList{"Click \"Browse...\" and find the job file *.kxj."});
    EXPECT_EQ(dialog.JobFilePath(), "//server/share/backups/Docs.kxj");
    EXPECT_EQ(afterBrowse, "//server/share/backups/Docs.kxj");
    EXPECT_TRUE(dialog.DefaultPath.isEmpty()) << "emptied when the dialog closes";

    // A cancelled chooser keeps the field; the letter case of the extension counts.
    FileChooserHook::answerNextOpenFile("");
    // Starts the message count afresh for the second showing.
    MessageDialogHook::clearShown();
    whenShown("frmOpenJobDialog", [](QWidget& shown) {
        EXPECT_EQ(child<QLineEdit>(shown, "edJobFile")->text(), "");
        setText(shown, "edJobFile", "/media/usb/Docs.KXJ");
        click(shown, "btBrowse");
        // The empty chooser answer left the typed text in place. Import refuses ".KXJ" because the
        // extension check is case-sensitive, and the refusal is the one message counted below.
        click(shown, "btImport");
        EXPECT_EQ(child<QLineEdit>(shown, "edJobFile")->text(), "/media/usb/Docs.KXJ");
        click(shown, "btCancel");
    });
    EXPECT_EQ(dialog.ShowModalResult(), 0);
    EXPECT_EQ(shownTexts().size(), 1);
}

} // namespace
