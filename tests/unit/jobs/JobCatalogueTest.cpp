/*
 * Tests the job catalogue, which loads the jobs list file and each listed job's local file into
 * ordered jobs of the right kind and saves the list back. It also tests reordering, running-status
 * queries and the job-name rules: validation, refusal messages, building paths from names and
 * checking names typed for new or renamed jobs. Before each test the fixture wipes and recreates
 * the application data folder and drains the event queue, so every test starts with no list, no
 * job files and no events. Helpers save single job files and write raw list bytes, so a test can
 * pair any list content with the job files it wants. The startup tests drive PrepareApplication,
 * which creates folders, loads options and jobs, and reports failures both in its result and as
 * events.
 */
#include "jobs/JobCatalogue.h"
#include "app/core/AppStartup.h"
#include "base/AppState.h"
#include "events/EventsLog.h"
#include "jobs/uJob_DriveImage.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "platform/desktop/StandardFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {

class JobCatalogueTest : public testing::Test
{
protected:
    // Removing and recreating the folder and emptying the queue keep files and events left by
    // earlier tests from changing what a test sees.
    void SetUp() override
    {
        QDir(StandardFolders::applicationDataFolder()).removeRecursively();
        QDir().mkpath(StandardFolders::applicationDataFolder());
        EventsQueue().takeAll();
    }

    static void saveFilesJob(const QString& name, const QString& destination)
    {
        TJob_FilesAndFolders job(name);
        job.DestinationPath = destination;
        // ASSERT_TRUE inside a void helper returns only from the helper, so a failed save does not
        // stop the calling test by itself.
        ASSERT_TRUE(job.SaveLocalJobFile(LocalJobFilePath(name)));
    }

    static void saveImageJob(const QString& name)
    {
        TJob_DriveImage job(name);
        job.Settings.SourceDrivesList = {"/"};
        ASSERT_TRUE(job.SaveLocalJobFile(LocalJobFilePath(name)));
    }

    static void writeJobsList(const QByteArray& content)
    {
        TestEnvironment::writeFile(JobsListFilePath(), content);
    }

    // Gathers each job's stJobName in catalogue order so that whole orders can be compared in one
    // check.
    static QStringList names(const TJobCatalogue& catalogue)
    {
        QStringList result;
        for (int i = 0; i < catalogue.count(); ++i)
            result.append(catalogue.at(i)->stJobName);
        return result;
    }
};

TEST_F(JobCatalogueTest, LoadsKindsInOrderAndSkipsJobsWithoutAFile)
{
    saveFilesJob("Documents", "/mnt/usb");
    saveImageJob("System");
    saveFilesJob("Photos", "/mnt/nas");
    // The list starts with the UTF-8 byte-order mark and uses CRLF line ends; "Missing" has no job
    // file of its own.
    writeJobsList("\xEF\xBB\xBF"
                  "Documents\r\nSystem\r\nMissing\r\nPhotos\r\n");

    TJobCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadJobsListAndJobs());
    EXPECT_EQ(names(catalogue), (QStringList{"Documents", "System", "Photos"}));
    // The job's kind comes from its own file: Documents and Photos load as files-and-folders jobs
    // and System as a drive-image job, in list order.
    EXPECT_NE(dynamic_cast<TJob_FilesAndFolders*>(catalogue.at(0)), nullptr);
    EXPECT_NE(dynamic_cast<TJob_DriveImage*>(catalogue.at(1)), nullptr);
    EXPECT_EQ(catalogue.at(2)->DestinationPath, "/mnt/nas");
    EXPECT_TRUE(EventsQueue().takeAll().isEmpty()); // a missing job file is dropped silently

    // The dropped job disappears from the file at the next save.
    ASSERT_TRUE(catalogue.SaveJobsList());
    // Saving writes the mark and CRLF line ends again and lists only the jobs that loaded.
    EXPECT_EQ(TestEnvironment::readFile(JobsListFilePath()), "\xEF\xBB\xBF"
                                                             "Documents\r\nSystem\r\nPhotos\r\n");
}

TEST_F(JobCatalogueTest, ListFileVariants)
{
    saveFilesJob("A", "/x");
    saveFilesJob("B", "/y");
    // The loader must return exactly whether the list file exists, so an empty, mark-only or
    // garbage list still returns true but yields no jobs. Names compare case-insensitively, so "a"
    // after "A" is a duplicate, while " a" (leading blank) and "../A" (slash) are invalid names.
    struct Case
    {
        const char* label;
        QByteArray content;
        bool exists;
        QStringList expected;
    } cases[] = {
        {"missing list", "", false, {}},
        {"empty list", "", true, {}},
        {"bom only", "\xEF\xBB\xBF", true, {}},
        {"no bom, LF only, no final newline", "A\nB", true, {"A", "B"}},
        {"blank and invalid lines are skipped", "\xEF\xBB\xBF\r\nA\r\n../A\r\n a\r\nB\r\n", true, {"A", "B"}},
        {"a name listed twice loads once", "A\r\na\r\nB\r\n", true, {"A", "B"}},
        {"garbage bytes", QByteArray("\xff\xfe\x00\x01garbage\r\n", 13), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case removes the list first, so a previous case's file cannot decide a case where
        // the list must be absent.
        QFile::remove(JobsListFilePath());
        if (c.exists)
            writeJobsList(c.content);
        TJobCatalogue catalogue;
        EXPECT_EQ(catalogue.LoadJobsListAndJobs(), c.exists);
        EXPECT_EQ(names(catalogue), c.expected);
    }
}

TEST_F(JobCatalogueTest, MovingChangesOnlyTheOrderAndIsSaved)
{
    TJobCatalogue catalogue;
    for (const char* name : {"One", "Two", "Three"})
        catalogue.append(std::make_unique<TJob_FilesAndFolders>(name));
    catalogue.at(2)->JobStatus = jsRunning; // moving a running job is allowed

    // Moves past either end or with an out-of-range index return false and change nothing.
    EXPECT_FALSE(catalogue.MoveUp(0));
    EXPECT_FALSE(catalogue.MoveDown(2));
    EXPECT_FALSE(catalogue.MoveUp(-1));
    EXPECT_FALSE(catalogue.MoveDown(7));
    EXPECT_EQ(names(catalogue), (QStringList{"One", "Two", "Three"}));
    // No list file exists after the refused moves, so a refused move writes nothing.
    EXPECT_FALSE(QFile::exists(JobsListFilePath()));
    ASSERT_TRUE(catalogue.SaveJobsList());

    // Moving "Three" up swaps it with "Two"; the job object moves with its status, and the file is
    // rewritten in the new order without another SaveJobsList call.
    EXPECT_TRUE(catalogue.MoveUp(2));
    EXPECT_EQ(names(catalogue), (QStringList{"One", "Three", "Two"}));
    EXPECT_EQ(catalogue.at(1)->JobStatus.load(), jsRunning);
    EXPECT_EQ(TestEnvironment::readFile(JobsListFilePath()), "\xEF\xBB\xBF"
                                                             "One\r\nThree\r\nTwo\r\n");
    EXPECT_TRUE(catalogue.MoveDown(0));
    EXPECT_EQ(names(catalogue), (QStringList{"Three", "One", "Two"}));
}

TEST_F(JobCatalogueTest, RunningStatusesAndNameRules)
{
    TJobCatalogue catalogue;
    catalogue.append(std::make_unique<TJob_FilesAndFolders>("Straße"));
    catalogue.append(std::make_unique<TJob_DriveImage>("Image"));
    // IsSomeJobRunning is expected to be true for the running, cancelling and paused statuses and
    // false for none and waiting.
    for (TJobStatus status : {jsNone, jsWaiting, jsRunning, jsCancelling, jsPaused}) {
        catalogue.at(1)->JobStatus = status;
        const bool running = status == jsRunning || status == jsCancelling || status == jsPaused;
        EXPECT_EQ(catalogue.IsSomeJobRunning(), running) << status;
    }

    EXPECT_EQ(catalogue.indexOfName("IMAGE"), 1);
    // "straße" finds "Straße" because the two differ only in the case of the ASCII S.
    EXPECT_EQ(catalogue.indexOfName("straße"), 0);
    EXPECT_EQ(catalogue.indexOfName("STRASSE"), -1); // only ASCII letters fold
    EXPECT_FALSE(SameJobName("Ä", "ä"));
    EXPECT_TRUE(SameJobName("Docs", "dOCS"));

    for (const char* bad :
         {"", " lead", "trail ", "a<b", "a>b", "a:b", "a\"b", "a/b", "a\\b", "a|b", "a?b", "a*b"})
        EXPECT_FALSE(IsValidJobName(bad)) << bad;
    // Non-ASCII letters, inner spaces, dots, dashes and underscores are all allowed.
    for (const char* good : {"Docs", "My job 2", "Фото", "a.b-c_d"})
        EXPECT_TRUE(IsValidJobName(good)) << good;
}

TEST_F(JobCatalogueTest, DotNamesAndControlCharactersAreRefusedWithTheirOwnMessage)
{
    const QString symbols = "The following symbols are not allowed in the title:\r\n\r\n<>:\"/\\|?*";
    const QString ours = "A job cannot be named \".\" or \"..\", and its name cannot contain control "
                         "characters such as line breaks or tabs.";
    const struct
    {
        QString name;
        TJobNameProblem problem;
        QString message;
    } cases[] = {
        {".", jnDotsOrControl, ours},
        {"..", jnDotsOrControl, ours},
        {"a\nb", jnDotsOrControl, ours},
        {"tab\t", jnDotsOrControl, ours},
        {QString(QChar(0)), jnDotsOrControl, ours},
        {"\x1f", jnDotsOrControl, ours},
        {"del\x7f", jnDotsOrControl, ours},
        {"../x", jnSymbols, symbols},
        {"a:b", jnSymbols, symbols},
        {" .", jnOuterBlanks, QString()},
        {"", jnEmpty, QString()},
        {"Backup.2024", jnNone, QString()},
        {"a..b", jnNone, QString()},
        {"...", jnNone, QString()},
        {".hidden", jnNone, QString()},
        {"Фото 2024", jnNone, QString()},
        {QString::fromUtf8("\xc2\x85next"), jnNone, QString()}, // only C0 controls and DEL are refused
    };
    // Each name maps to one problem; jnOuterBlanks and jnEmpty carry no message text. "../x"
    // counts as a symbols problem, because only a name that is exactly "." or ".." counts as dots.
    for (const auto& c : cases) {
        EXPECT_EQ(JobNameProblem(c.name), c.problem) << c.name.toStdString();
        EXPECT_EQ(JobNameRefusalMessage(c.problem), c.message) << c.name.toStdString();
        EXPECT_EQ(IsValidJobName(c.name), c.problem == jnNone) << c.name.toStdString();
        // No path is ever built from a name that is refused; a good one makes one child of the folder.
        const QString path = JobNamedPath("/data/", c.name, ".obd");
        // A refused name gives an empty path, and a prefix that ends in a slash is not doubled.
        EXPECT_EQ(path, c.problem == jnNone ? "/data/" + c.name + ".obd" : QString()) << c.name.toStdString();
    }
    // Without a trailing slash one separator is added, and with no extension argument none is
    // appended.
    EXPECT_EQ(JobNamedPath("/data", "Docs"), "/data/Docs");
    // A double-slash network prefix is kept as it is.
    EXPECT_EQ(JobNamedPath("//nas/share/backups", "Docs", ".kxj"), "//nas/share/backups/Docs.kxj");
    EXPECT_EQ(JobNamedPath("", "Docs"), QString()) << "never a path relative to the working folder";
    // An extension holding a slash is refused too, which keeps the result a direct child of the
    // folder.
    EXPECT_EQ(JobNamedPath("/data", "Docs", "/../x"), QString());
    // LocalJobFilePath applies the same refusal to "..".
    EXPECT_EQ(LocalJobFilePath(".."), QString());
}

// Per the cases, CheckTypedJobName trims the typed text first and reports that trimmed form in
// Name. All-blank input means nothing to do, and a problem name is refused with its problem's
// message. A case-insensitive clash with another job is refused with a message that quotes the
// untrimmed typed text. For a rename, the renamed job's own name does not count as a clash unless
// only the letter case changes.
TEST_F(JobCatalogueTest, TypedNamesAreCheckedForNewAndRenamedJobs)
{
    TJobCatalogue catalogue;
    catalogue.append(std::make_unique<TJob_FilesAndFolders>("Docs"));
    TJob* docs = catalogue.at(0);
    const QString symbols = "The following symbols are not allowed in the title:\r\n\r\n<>:\"/\\|?*";
    const QString ours = "A job cannot be named \".\" or \"..\", and its name cannot contain control "
                         "characters such as line breaks or tabs.";
    const struct
    {
        QString typed;
        const TJob* renamed;
        TJobNameCheck::TOutcome outcome;
        QString name;
        QString message;
    } cases[] = {
        {"  Photos ", nullptr, TJobNameCheck::ncAccepted, "Photos", QString()},
        {"Backup.2024", nullptr, TJobNameCheck::ncAccepted, "Backup.2024", QString()},
        {"a..b", docs, TJobNameCheck::ncAccepted, "a..b", QString()},
        {"Фото", docs, TJobNameCheck::ncAccepted, "Фото", QString()},
        {"   ", nullptr, TJobNameCheck::ncNothingToDo, QString(), QString()},
        {"a|b", nullptr, TJobNameCheck::ncRefused, "a|b", symbols},
        {" .. ", nullptr, TJobNameCheck::ncRefused, "..", ours},
        {".", docs, TJobNameCheck::ncRefused, ".", ours},
        {"two\nlines", nullptr, TJobNameCheck::ncRefused, "two\nlines", ours},
        {"docs ", nullptr, TJobNameCheck::ncRefused, "docs",
         "Job \"docs \" already exists. Please specify another name."},
        // A rename to its own name does nothing; a change of letter case alone is refused.
        {"Docs ", docs, TJobNameCheck::ncNothingToDo, "Docs", QString()},
        {"DOCS", docs, TJobNameCheck::ncRefused, "DOCS",
         "Job \"DOCS\" already exists. Please specify another name."},
    };
    for (const auto& c : cases) {
        const TJobNameCheck check = CheckTypedJobName(catalogue, c.typed, c.renamed);
        EXPECT_EQ(check.Outcome, c.outcome) << c.typed.toStdString();
        EXPECT_EQ(check.Name, c.name) << c.typed.toStdString();
        EXPECT_EQ(check.ErrorMessage, c.message) << c.typed.toStdString();
    }
}

TEST_F(JobCatalogueTest, ListedNamesThatCannotNameAJobAreLeftOutWithAnEvent)
{
    // Each name has a job file of its own, as a damaged or hostile data folder could pair it with.
    const QStringList all = {"Backup.2024", "..", ".", "a..b", "a\tb", "x\x7f", "Фото"};
    // Each job file path is joined by hand, because LocalJobFilePath would give no path for the
    // refused names.
    QByteArray list("\xEF\xBB\xBF");
    for (const QString& name : all) {
        TJob_FilesAndFolders job(name);
        ASSERT_TRUE(job.SaveLocalJobFile(StandardFolders::applicationDataFolder() + '/' + name + ".obd"));
        list += name.toUtf8() + "\r\n";
    }
    writeJobsList(list);
    TJobCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadJobsListAndJobs());
    EXPECT_EQ(names(catalogue), QStringList({"Backup.2024", "a..b", "Фото"}));
    const QString events = EventsQueue().takeAll().join('\n');
    // Control characters appear as '?' in the event text: "a\tb" is shown as "a?b" and "x\x7f" as
    // "x?".
    for (const char* shown : {"\"..\"", "\".\"", "\"a?b\"", "\"x?\""})
        EXPECT_TRUE(events.contains(
            QStringLiteral("The jobs list holds a name that cannot name a job; it is left out: ") + shown))
            << shown << "\n"
            << events.toStdString();
    // The jobs list written back holds only the jobs that loaded.
    ASSERT_TRUE(catalogue.SaveJobsList());
    EXPECT_EQ(TestEnvironment::readFile(JobsListFilePath()), "\xEF\xBB\xBF"
                                                             "Backup.2024\r\na..b\r\nФото\r\n");
}

TEST_F(JobCatalogueTest, StartupCreatesFoldersLoadsOptionsAndJobs)
{
    // The data folder is removed and options are reset, so this start must create every folder;
    // with no list file it loads nothing and reports no error.
    QDir(StandardFolders::applicationDataFolder()).removeRecursively();
    GlobalOptions = TOptions();
    TJobCatalogue empty;
    TStartupResult first = PrepareApplication(empty);
    EXPECT_FALSE(first.MustTerminate);
    EXPECT_TRUE(first.ErrorMessages.isEmpty());
    EXPECT_FALSE(first.JobsLoaded); // no jobs list yet: empty catalogue, no message
    const QStringList events = EventsQueue().takeAll();
    const QString all = events.join('\n');
    EXPECT_TRUE(
        all.contains("Application directory is created: " + StandardFolders::applicationDataFolder()));
    // The temporary and log folder paths are read from GlobalOptions as filled in during startup.
    EXPECT_TRUE(all.contains("Temporary directory is created: " + GlobalOptions.General.PathForTempFiles));
    EXPECT_TRUE(all.contains("Log directory is created: " + GlobalOptions.Logging.PathForLogFiles));
    EXPECT_FALSE(all.contains("Backup jobs are loaded."));
    EXPECT_TRUE(QDir(GlobalOptions.General.PathForTempFiles).exists());

    saveFilesJob("Docs", "/d");
    writeJobsList("\xEF\xBB\xBF"
                  "Docs\r\n");
    TJobCatalogue catalogue;
    TStartupResult second = PrepareApplication(catalogue);
    EXPECT_TRUE(second.JobsLoaded);
    EXPECT_EQ(catalogue.count(), 1);
    const QStringList secondEvents = EventsQueue().takeAll();
    ASSERT_EQ(secondEvents.size(), 1);
    // Now that the folders exist, the only event is the jobs-loaded line, which has some prefix
    // ahead of the ": ".
    EXPECT_TRUE(secondEvents[0].endsWith(": Backup jobs are loaded."));
    GlobalOptions = TOptions();
}

TEST_F(JobCatalogueTest, StartupStopsWhenTheDataFolderCannotBeCreatedAndGoesOnForTheLogFolder)
{
    // XDG_DATA_HOME is pointed at a regular file so that the data folder cannot be created below
    // it, and it is restored right after the call so the rest of the test and later tests see the
    // original value.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString blocker = TestEnvironment::makeFolder("data") + "/file";
    TestEnvironment::writeFile(blocker, "x");
    qputenv("XDG_DATA_HOME", blocker.toUtf8());
    TJobCatalogue catalogue;
    TStartupResult result = PrepareApplication(catalogue);
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_TRUE(result.MustTerminate);
    // The failure also sets the global AppTerminating flag, which must be cleared so later tests
    // are not affected.
    EXPECT_TRUE(AppTerminating.load());
    AppTerminating = false;
    ASSERT_EQ(result.ErrorMessages.size(), 1);
    const QString path = blocker + "/Zorvan Backup";
    EXPECT_EQ(result.ErrorMessages[0],
              "ERROR: Unable to create application directory:" + path +
                  "\n\nPlease make sure the directory is accessible, and restart the program.");
    EXPECT_TRUE(EventsQueue().takeAll().join('\n').contains(
        "ERROR: Unable to create application directory: " + path));

    // A log folder that cannot be created is reported and the start goes on.
    GlobalOptions = TOptions();
    // Defaults are saved with a log path below the blocking file; with XDG_DATA_HOME restored, the
    // next start can create the data folder and fails only on the log folder.
    SetDefaultOptions(false);
    GlobalOptions.Logging.PathForLogFiles = blocker + "/logs";
    ASSERT_TRUE(SaveOptions());
    TJobCatalogue again;
    result = PrepareApplication(again);
    EXPECT_FALSE(result.MustTerminate);
    ASSERT_EQ(result.ErrorMessages.size(), 1);
    EXPECT_TRUE(
        result.ErrorMessages[0].startsWith("ERROR: Unable to create log directory:" + blocker + "/logs"));
    // Removing the saved options and resetting the globals keeps this test's log path out of later
    // tests.
    QFile::remove(OptionsFilePath());
    GlobalOptions = TOptions();
}

} // namespace
