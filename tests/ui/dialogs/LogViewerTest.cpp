/*
 * Loads run logs and backup histories into the log viewer dialog and checks what it shows and
 * does: error and warning counts, captions, the next-error and next-warning buttons, find, font
 * and save-as. Every test writes its file to a temporary folder through the program's own logging
 * and saving calls. It then reaches the viewer's widgets through their object names. SetUp fixes
 * the clock and answers every message box OK while recording what was shown. TearDown drops the
 * answers queued on both hooks and restores the global interface language and the real clock, so a
 * test can change either freely.
 */
#include "ui/dialogs/uLogViewer.h"

#include "base/Clock.h"
#include "base/SharedStringList.h"
#include "i18n/Translate.h"
#include "jobs/JobPaths.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "logs/RunLog.h"
#include "options/uOptions.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/widgets/FileChooser.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

namespace {

// Gives an empty array when the file cannot be opened, so a file that was never written compares
// unequal to a non-empty source instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets its own temporary folder and its own viewer. The viewer is declared last, so it
// is destroyed before the folder is removed.
class LogViewerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test writes into
        // a folder that does not exist.
        ASSERT_TRUE(folder.isValid());
        // writeRunLog names its file after this time. CaptionsOfARunLogAndOfAHistory therefore
        // expects "2024-03-04 20;15;07.txt" as the file name and "2024-03-04 20:15:07" in the
        // caption.
        Clock::setTestTime(QDateTime(QDate(2024, 3, 4), QTime(20, 15, 7)));
        MessageDialogHook::clearShown();
        // With every box answered, an error or information box during a test returns at once
        // instead of waiting for a click.
        MessageDialogHook::answerAll(mrOk);
    }
    void TearDown() override
    {
        MessageDialogHook::clearAnswers();
        FileChooserHook::clearAnswers();
        // Some tests install another interface language; installing the one from the global
        // options again keeps translated labels and markers out of later tests.
        InstallInterfaceLanguage(GlobalOptions.Language);
        Clock::resetTestTime();
    }

    // A run log saved as a run saves it. Each letter of `kinds` makes one line: E an error, W a warning,
    // B an error line that also holds "WARNING:", - a plain line with a time, = a separator.
    QString writeRunLog(const QString& kinds)
    {
        TJob_FilesAndFolders job(QStringLiteral("Documents"));
        int n = 0;
        for (const QChar kind : kinds) {
            const QString number = QString::number(++n);
            if (kind == 'E')
                LogError(job, "Unable to copy the file /home/anna/Report " + number + ".odt");
            else if (kind == 'W')
                LogWarning(job, "The file /home/anna/Locked " + number + ".odt is in use; skipped.");
            else if (kind == 'B')
                LogError(job, "The storage went away. WARNING: the backup " + number + " is incomplete.");
            else if (kind == '=')
                LogPlain(job, QStringLiteral("=========="));
            else
                LogLine(job, "Copying file /home/anna/Notes " + number + ".txt");
        }
        // The clock is fixed, so every call within one test writes to the same path and replaces
        // the log written before.
        const QString path = folder.filePath(FormatRunStamp(Clock::currentDateTime()) + ".txt");
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(SaveRunLogFile(path, job.LastJobResult.Log));
        return path;
    }

    // findChild returns null when no child has that name, so these helpers depend on the object
    // names in the viewer's form.
    QPlainTextEdit* memo() { return viewer.findChild<QPlainTextEdit*>("memoLog"); }
    QToolButton* button(const char* name) { return viewer.findChild<QToolButton*>(name); }
    QString label(const char* name) { return viewer.findChild<QLabel*>(name)->text(); }
    // Lines are counted from 0, as the document's blocks are, so the tests' line numbers are
    // zero-based.
    int caretLine() { return memo()->textCursor().blockNumber(); }
    void putCaretOnLine(int line)
    {
        // A cursor made from a block stands at that block's start with no selection, which is
        // where the navigation cases expect the search to begin.
        memo()->setTextCursor(QTextCursor(memo()->document()->findBlockByNumber(line)));
    }

    QTemporaryDir folder;
    TfrmLog viewer;
};

TEST_F(LogViewerTest, CountsErrorAndWarningLinesAnErrorLineWinning)
{
    ASSERT_TRUE(viewer.LoadReport(writeRunLog("-EBW=W-"), true));
    EXPECT_EQ(viewer.ErrorsCount(), 2);
    EXPECT_EQ(viewer.WarningsCount(), 2);
    EXPECT_EQ(label("lbErrors"), "Errors: 2");
    EXPECT_EQ(label("lbWarnings"), "Warnings: 2");
    EXPECT_TRUE(button("btNextError")->isEnabled());
    EXPECT_TRUE(button("btNextWarning")->isEnabled());
    // Seven letters give seven lines, so the line end after the last saved line must not add an
    // eighth, empty block.
    EXPECT_EQ(memo()->document()->blockCount(), 7) << "no empty line after the last line end";
    EXPECT_FALSE(memo()->document()->firstBlock().text().startsWith(QChar(0xFEFF)))
        << "byte order mark shown";
    EXPECT_EQ(caretLine(), 0);
    EXPECT_FALSE(memo()->textCursor().hasSelection());
    EXPECT_TRUE(memo()->isReadOnly());
    EXPECT_EQ(memo()->lineWrapMode(), QPlainTextEdit::NoWrap);

    // Opened again for a log without either: zero counts, nothing to go to.
    ASSERT_TRUE(viewer.LoadReport(writeRunLog("-=-"), true));
    EXPECT_EQ(label("lbErrors"), "Errors: 0");
    EXPECT_EQ(label("lbWarnings"), "Warnings: 0");
    EXPECT_FALSE(button("btNextError")->isEnabled());
    EXPECT_FALSE(button("btNextWarning")->isEnabled());
}

TEST_F(LogViewerTest, CountsTheMarkersOfTheInterfaceLanguage)
{
    // The translation table pairs each English text with its German one. The test then checks that
    // only the installed language's markers are counted: "FEHLER:" and "WARNUNG:" count, while the
    // English "ERROR:" line does not.
    TLanguageOptions german;
    german.LanguageOfInterface = "de";
    german.iLanguage = 1;
    german.Translations = {{"ERROR:", "WARNING:", "Errors"}, {"FEHLER:", "WARNUNG:", "Fehler"}};
    InstallInterfaceLanguage(german);
    TSharedStringList lines;
    lines.append(RunLogLine("FEHLER: Zugriff verweigert"));
    lines.append(RunLogLine("ERROR: English marker"));
    lines.append(RunLogLine("WARNUNG: Datei gesperrt"));
    // The name is written in the run stamp form directly, since this log is saved without
    // writeRunLog.
    const QString path = folder.filePath("2024-03-04 20;15;07.txt");
    ASSERT_TRUE(SaveRunLogFile(path, lines));
    ASSERT_TRUE(viewer.LoadReport(path, true));
    EXPECT_EQ(viewer.ErrorsCount(), 1);
    EXPECT_EQ(viewer.WarningsCount(), 1);
    EXPECT_EQ(label("lbErrors"), "Fehler: 1");
    InstallInterfaceLanguage(GlobalOptions.Language); // `german` ends here
}

TEST_F(LogViewerTest, CaptionsOfARunLogAndOfAHistory)
{
    ASSERT_TRUE(viewer.LoadReport(writeRunLog("-E-"), true));
    // The second argument true opens the file as a run log: the caption shows the stamp from the
    // file name, with colons where the name has semicolons.
    EXPECT_EQ(viewer.windowTitle(), "Log: 2024-03-04 20:15:07");
    EXPECT_EQ(viewer.LogFileName(), "2024-03-04 20;15;07.txt");
    EXPECT_TRUE(viewer.findChild<QWidget*>("pnErrorsWarnings")->isVisibleTo(&viewer));
    EXPECT_EQ(button("btFind")->text(), "Find...");
    EXPECT_EQ(button("btFont")->text(), "Font...");
    EXPECT_EQ(button("btSaveAs")->text(), "Save As...");

    TJob_FilesAndFolders job("Documents");
    job.JobOptions.Logging.MaxNumberOfLinesInHistory = 100;
    // The history is built with the program's own call and joined with CRLF but has no line end
    // after the last entry, so the memo shows exactly its two lines.
    AddEventtoBackupHistory(job, "ERROR: Backup failed.", false);
    AddEventtoBackupHistory(job, "Backup finished; 3 files copied.", false);
    const QString history = folder.filePath("history - Documents.txt");
    QFile file(history);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(job.BackupHistory.snapshot().join("\r\n").toUtf8());
    file.close();
    // Opened as a history (false), it gets the fixed "History" caption and the errors-and-warnings
    // panel is hidden.
    ASSERT_TRUE(viewer.LoadReport(history, false));
    EXPECT_EQ(viewer.windowTitle(), "History");
    EXPECT_FALSE(viewer.findChild<QWidget*>("pnErrorsWarnings")->isVisibleTo(&viewer));
    EXPECT_EQ(memo()->document()->blockCount(), 2);
}

TEST_F(LogViewerTest, NextErrorAndNextWarningGoForwardFromTheCaretAndWrap)
{
    const struct
    {
        QString kinds;
        const char* next;
        int caret;
        QList<int> selected; // the line selected after each press
    } cases[] = {
        // An error on the first line is reached only by wrapping: the caret starts on it.
        {"E-W-E-", "btNextError", 0, {4, 0, 4}},
        {"W-E-BW", "btNextWarning", 0, {5, 0, 5}},
        // The only error above the caret: selected by wrapping, and again on the next press.
        {"-E---", "btNextError", 3, {1, 1}},
        {"-W-B-", "btNextWarning", 4, {1, 1}},
        // The caret's own line is the last one looked at.
        {"--E--", "btNextError", 2, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.kinds + " " + c.next).toStdString());
        ASSERT_TRUE(viewer.LoadReport(writeRunLog(c.kinds), true));
        putCaretOnLine(c.caret);
        for (const int line : c.selected) {
            button(c.next)->click();
            const QTextCursor cursor = memo()->textCursor();
            EXPECT_EQ(cursor.blockNumber(), line);
            EXPECT_EQ(cursor.positionInBlock(), 0) << "caret at the line's start";
            // The selection must run from the start to the end of the found line, not just cover
            // the marker.
            EXPECT_EQ(cursor.selectedText(), cursor.block().text()) << "the whole line selected";
        }
    }
}

TEST_F(LogViewerTest, SaveAsWritesTheTextAsTheRunLogIsWritten)
{
    TJob_FilesAndFolders job("Fotos");
    // Non-ASCII text checks that the saved copy keeps the encoding and line ends exactly as
    // SaveRunLogFile wrote them.
    LogLine(job, QStringLiteral("Kopiere »Größe.txt« – ½ fertig"));
    LogError(job, QStringLiteral("Zugriff verweigert: /home/jürgen/Übersicht.ods"));
    const QString source = folder.filePath("2024-03-04 20;15;07.txt");
    ASSERT_TRUE(SaveRunLogFile(source, job.LastJobResult.Log));
    ASSERT_TRUE(viewer.LoadReport(source, true));

    const QString target = folder.filePath("copy of the log.txt");
    // The answer is queued before the click; the hook hands it back instead of showing a file
    // dialog.
    FileChooserHook::answerNextSaveFile(target);
    button("btSaveAs")->click();
    EXPECT_EQ(readAll(target), readAll(source));
    EXPECT_TRUE(readAll(target).contains(QStringLiteral("Übersicht").toUtf8()));

    // Cancelled: nothing written; a folder that does not exist: an error box naming the file.
    FileChooserHook::answerNextSaveFile(QString());
    // An empty answer stands for a cancelled chooser. The single box checked below shows that this
    // click shows nothing and only the unwritable path does.
    button("btSaveAs")->click();
    const QString unwritable = folder.filePath("missing/folder/log.txt");
    FileChooserHook::answerNextSaveFile(unwritable);
    button("btSaveAs")->click();
    const auto shown = MessageDialogHook::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, mtError);
    EXPECT_TRUE(shown[0].Text.contains(unwritable));
}

TEST_F(LogViewerTest, FindGoesForwardWrapsAndSaysWhenNothingIsFound)
{
    ASSERT_TRUE(viewer.LoadReport(writeRunLog("-E-W-"), true));
    // The viewer is shown so the find dialog, its child, becomes visible and can later be checked
    // to hide along with it.
    viewer.show();
    button("btFind")->click();
    auto* find = viewer.findChild<QDialog*>("frmFindText");
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    auto* what = find->findChild<QLineEdit*>("edFindWhat");
    auto* findNext = find->findChild<QPushButton*>("btFindNext");
    // The find button stays disabled while the text to find is empty.
    EXPECT_FALSE(findNext->isEnabled()) << "nothing to find yet";

    // "Notes" is on lines 1, 3 and 5 (numbered from 1); Enter in the text is "Find Next".
    QTest::keyClicks(what, "notes");
    for (const int line : {0, 2, 4, 0}) {
        QTest::keyClick(what, Qt::Key_Return);
        EXPECT_EQ(caretLine(), line);
        EXPECT_EQ(memo()->textCursor().selectedText(), "Notes");
    }
    EXPECT_TRUE(MessageDialogHook::shown().isEmpty());

    const struct
    {
        const char* text;
        bool matchCase;
        bool wholeWord;
        bool found;
    } cases[] = {
        {"notes", true, false, false},   {"Note", false, true, false},          {"Note", false, false, true},
        {"report 2", false, true, true}, {"no such text", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MessageDialogHook::clearShown();
        what->setText(c.text);
        find->findChild<QCheckBox*>("chMatchCase")->setChecked(c.matchCase);
        find->findChild<QCheckBox*>("chWholeWord")->setChecked(c.wholeWord);
        // The caret line is taken before each search so a failed search can be shown to leave it
        // where it was.
        const int before = caretLine();
        findNext->click();
        const auto shown = MessageDialogHook::shown();
        if (c.found) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(memo()->textCursor().selectedText().toLower(), QString(c.text).toLower());
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].Text, QString("Cannot find \"%1\".").arg(c.text));
            EXPECT_EQ(shown[0].Kind, mtInformation);
            EXPECT_EQ(caretLine(), before) << "nothing changes";
        }
    }
    viewer.hide();
    EXPECT_FALSE(find->isVisible()) << "the find dialog goes with the viewer";
}

TEST_F(LogViewerTest, FontChosenInTheFontDialogStaysForLaterReports)
{
    ASSERT_TRUE(viewer.LoadReport(writeRunLog("-E-"), true));
    QFont chosen = memo()->font();
    // Adding 7 points makes the chosen size surely differ from the memo's current one, so the
    // check after the dialog proves the choice was taken.
    chosen.setPointSize(memo()->font().pointSize() + 7);
    QFont preset;
    // The timer fires inside the font dialog's modal loop, which the click below starts. The
    // lambda waits for the dialog to become the active modal widget, records the font it was
    // opened with, sets the chosen one and accepts.
    QTimer::singleShot(0, [&] {
        QFontDialog* dialog = nullptr;
        // An ASSERT inside the lambda leaves only the lambda, not the test.
        ASSERT_TRUE(QTest::qWaitFor([&dialog] {
            dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr;
        }));
        preset = dialog->currentFont();
        dialog->setCurrentFont(chosen);
        dialog->accept();
    });
    button("btFont")->click();
    // The dialog must open with the family the memo's document is shown in.
    EXPECT_EQ(preset.family(), memo()->document()->defaultFont().family());
    EXPECT_EQ(memo()->font().pointSize(), chosen.pointSize());

    // Loading another report keeps the size chosen in the dialog.
    ASSERT_TRUE(viewer.LoadReport(writeRunLog("-W-"), true));
    EXPECT_EQ(memo()->font().pointSize(), chosen.pointSize());
}

TEST_F(LogViewerTest, OpenReportShowsModallyUntilClosedAndRefusesAnUnreadableFile)
{
    bool wasModal = false;
    // OpenReport shows the viewer modally and returns only after it closes. The timer's lambda
    // runs inside that loop, records that the viewer is modal and visible, and closes it.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &viewer; }));
        wasModal = viewer.isModal() && viewer.isVisible();
        viewer.close();
    });
    viewer.OpenReport(writeRunLog("-E-"), true);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(viewer.isVisible());

    const QString missing = folder.filePath("gone.txt");
    viewer.OpenReport(missing, true); // must not block: the error box is answered by the hook
    // A missing file gives one error box naming the path and does not show the viewer.
    const auto shown = MessageDialogHook::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, mtError);
    EXPECT_TRUE(shown[0].Text.contains(missing));
}

} // namespace
