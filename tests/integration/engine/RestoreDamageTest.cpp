// A restore from a partly damaged backup gives back every file it can, byte-identical, names each one
// it cannot in one ERROR line, and ends with its summary; only a storage that stays out of reach or a
// full output drive end it early. Driven through zorvanbackup-cli's restore, as a user would.
#include "support/EngineTestSupport.h"
#include "support/RestoreTestSupport.h"

#include "cli/CliApp.h"
#include "jobs/JobCatalogue.h"
#include "platform/desktop/StandardFolders.h"
#include "support/CliRunner.h"
#include "support/MissingFacility.h"
#include "support/TestEnvironment.h"
#include "support/TmpfsMount.h"
#include "support/WithoutPrivileges.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace TestEnvironment;

namespace {

const QString kFull = "2024-06-30 21;05;00 (Full)";
const QString kFirstInc = "2024-06-30 21;06;00 (Incremental)";
const QString kSecondInc = "2024-06-30 21;07;00 (Incremental)";

// A file larger than one copy chunk, with content that shows where a piece went missing.
QByteArray bigContent()
{
    QByteArray content;
    for (int i = 0; content.size() < 3 * 1024 * 1024 + 11; ++i)
        content += QByteArray::number(i) + ' ';
    return content;
}

// The source at its last run; the restore of the latest point gives it back.
const QMap<QString, QByteArray>& finalState()
{
    static const QMap<QString, QByteArray> state{{"Docs/a.txt", "alpha 3"},     {"Docs/sub/b.txt", "bravo"},
                                                 {"Docs/sub/c.txt", "charlie"}, {"Docs/d.bin", bigContent()},
                                                 {"Docs/e.txt", "echo 2"},      {"Docs/f.txt", "foxtrot"}};
    return state;
}

constexpr qint64 kHugeSize = 256 << 20;

class RestoreDamageTest : public EngineTest
{
protected:
    virtual bool onShare() const { return false; }

    // Three runs of an incremental job: the full with five files, one that changes e.txt and adds
    // f.txt, one that changes a.txt.
    void SetUp() override
    {
        EngineTest::SetUp();
        if (onShare()) {
            ZORVAN_SKIP_UNLESS(useSmbDestination(), "smbd cannot run here (needs root and samba)");
            // Large enough that the share can be stopped while it is copied back.
            QFile huge(writeSource("Docs/huge.bin", ""));
            ASSERT_TRUE(huge.open(QIODevice::ReadWrite) && huge.resize(kHugeSize));
        }
        ConfigureJob(*job, btInc, {sourceRoot + "/Docs/*"});
        writeSource("Docs/a.txt", "alpha");
        writeSource("Docs/sub/b.txt", "bravo");
        writeSource("Docs/sub/c.txt", "charlie");
        writeSource("Docs/d.bin", bigContent());
        writeSource("Docs/e.txt", "echo");
        runBackup();
        writeSource("Docs/e.txt", "echo 2");
        writeSource("Docs/f.txt", "foxtrot");
        runBackup();
        writeSource("Docs/a.txt", "alpha 3");
        runBackup();
        ASSERT_EQ(job->LastJobResult.ErrorsCount.load(), 0) << logLines().join('\n').toStdString();
        ASSERT_TRUE(QFileInfo::exists(storedPath(kSecondInc + "/Docs/a.txt")));
    }

    void saveJobForCommandLine()
    {
        QDir().mkpath(StandardFolders::applicationDataFolder());
        ASSERT_TRUE(job->SaveLocalJobFile(LocalJobFilePath(job->stJobName)));
        writeFile(JobsListFilePath(), "\xEF\xBB\xBF" + job->stJobName.toUtf8() + "\r\n");
    }

    static QStringList errorLines(const QString& out)
    {
        return out.split('\n', Qt::SkipEmptyParts).filter(": ERROR: ");
    }
};

// Changes a stored copy as a failing disk would, keeping its time.
void rewriteKeepingTime(const QString& path, const std::function<void(QByteArray&)>& change)
{
    const QDateTime mtime = QFileInfo(path).lastModified();
    QByteArray content = readFile(path);
    change(content);
    writeFile(path, content);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(mtime, QFileDevice::FileModificationTime));
}

// What a case does to the backup (its folder on the storage) or the output folder before the restore,
// and what the restore then gives back.
struct DamageCase
{
    const char* name;
    std::function<void(const QString& backup, const QString& output)> damage;
    // The files of the output that differ from the source's last state: a null content is not there.
    QMap<QString, QByteArray> differing;
    // A pattern that each ERROR line matches, one per line, in order.
    QStringList errors;
    const char* summary;
    bool withoutPrivileges = false;
};

// Test names and failures show the case's name.
void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

class RestoreDamageCaseTest : public RestoreDamageTest, public ::testing::WithParamInterface<DamageCase>
{
};

QString escaped(const QString& text)
{
    return QRegularExpression::escape(text);
}

const DamageCase kCases[] = {
    {"StoredCopyDeleted",
     [](const QString& backup, const QString&) {
         ASSERT_TRUE(QFile::remove(backup + '/' + kFull + "/Docs/sub/b.txt"));
     },
     {{"Docs/sub/b.txt", QByteArray()}},
     {"The copy in the backup is missing: .*" + escaped(kFull + "/Docs/sub/b.txt") + '$'},
     "Restored 5 of 6 files, 1 errors."},
    // A damaged copy lands beside its target, under a name that says so.
    {"StoredCopyTruncated",
     [](const QString& backup, const QString&) {
         rewriteKeepingTime(backup + '/' + kFull + "/Docs/d.bin",
                            [](QByteArray& content) { content.truncate(1000); });
     },
     {{"Docs/d.bin", QByteArray()}, {"Docs/d (damaged copy).bin", bigContent().left(1000)}},
     {"The copy in the backup is damaged .*" + escaped(kFull + "/Docs/d.bin") +
      ". It is restored beside as .*" + escaped("/Docs/d (damaged copy).bin") + '$'},
     "Restored 5 of 6 files, 1 errors."},
    // The good file already at the target stays as it is.
    {"OneByteChanged",
     [](const QString& backup, const QString& output) {
         rewriteKeepingTime(backup + '/' + kFull + "/Docs/sub/c.txt",
                            [](QByteArray& content) { content[2] = 'A'; });
         writeFile(output + "/Docs/sub/c.txt", "charlie");
     },
     {{"Docs/sub/c (damaged copy).txt", "chArlie"}},
     {"The copy in the backup is damaged .*" + escaped(kFull + "/Docs/sub/c.txt") +
      ". It is restored beside as "},
     "Restored 5 of 6 files, 1 errors."},
    {"StoredCopyUnreadable",
     [](const QString& backup, const QString&) {
         ASSERT_EQ(::chmod(QFile::encodeName(backup + '/' + kFirstInc + "/Docs/f.txt").constData(), 0), 0);
     },
     {{"Docs/f.txt", QByteArray()}},
     {"The copy in the backup cannot be read: .*" + escaped(kFirstInc + "/Docs/f.txt") +
      " \\(Permission denied\\)$"},
     "Restored 5 of 6 files, 1 errors.",
     true},
    // A file stands where a folder goes: one error for the folder, none for the two files in it.
    {"TargetFolderNotCreatable",
     [](const QString&, const QString& output) { writeFile(output + "/Docs/sub", "in the way"); },
     {{"Docs/sub", "in the way"}, {"Docs/sub/b.txt", QByteArray()}, {"Docs/sub/c.txt", QByteArray()}},
     {"The directory cannot be created, so nothing in it is restored: .*" + escaped("/Docs/sub (")},
     "Restored 4 of 6 files, 1 errors."},
    // Without the first incremental's files list its e.txt and f.txt are unknown: e.txt comes from the
    // full, f.txt is not known to exist.
    {"CatalogMissingMidChain",
     [](const QString& backup, const QString&) {
         ASSERT_TRUE(QFile::remove(backup + '/' + kFirstInc + "/_rf.obl"));
     },
     {{"Docs/e.txt", "echo"}, {"Docs/f.txt", QByteArray()}},
     {"The list of the files of this backup cannot be read, so the files it holds are not restored: .*" +
      escaped(kFirstInc + "/_rf.obl") + '$'},
     "Restored 5 of 5 files, 1 errors."},
};

TEST_P(RestoreDamageCaseTest, EveryFileThatCanBeRestoredIs)
{
    const DamageCase& c = GetParam();
    const QString output = makeFolder("restored");
    c.damage(backupRoot(), output);
    if (HasFatalFailure())
        return;
    saveJobForCommandLine();

    QElapsedTimer timer;
    timer.start();
    CliRun run;
    {
        std::optional<TWithoutPrivileges> ordinaryUser;
        if (c.withoutPrivileges)
            ordinaryUser.emplace();
        run = RunCli({"restore", job->stJobName, "--to", output});
    }
    std::cout << "[ " << c.name << " ] restore took " << timer.elapsed() << " ms\n";
    const std::string shown = (run.out + run.err).toStdString();
    EXPECT_EQ(run.code, CliApp::kFinishedWithErrors) << shown;
    EXPECT_FALSE(run.out.contains("Retry after")) << "nothing waits for what waiting cannot mend\n" << shown;

    const QStringList errors = errorLines(run.out);
    ASSERT_EQ(errors.size(), c.errors.size()) << shown;
    for (qsizetype i = 0; i < errors.size(); ++i)
        EXPECT_TRUE(errors[i].contains(QRegularExpression(c.errors[i]))) << errors[i].toStdString();

    QMap<QString, QByteArray> expected = finalState();
    for (auto it = c.differing.cbegin(); it != c.differing.cend(); ++it) {
        if (it->isNull())
            expected.remove(it.key());
        else
            expected[it.key()] = *it;
    }
    const QStringList files = treeOf(output).filter(QRegularExpression("[^/]$"));
    EXPECT_EQ(files, QStringList(expected.keys())) << shown;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(readFile(output + '/' + it.key()), *it) << it.key().toStdString();
    EXPECT_TRUE(run.out.contains(c.summary)) << shown;
    EXPECT_TRUE(run.out.contains("Restore job \"Docs job\" is finished with errors.")) << shown;
}

INSTANTIATE_TEST_SUITE_P(Damage, RestoreDamageCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The output drive fills up: the restore stops at once with what it wrote, the partly written file
// removed, and says how much more room the rest needs.
TEST_F(RestoreDamageTest, AFullOutputDriveStopsTheRestoreCleanly)
{
    const QString output = makeFolder("small drive");
    TmpfsMount drive(output, "zorvan-restore-full", 2);
    ZORVAN_SKIP_UNLESS(drive.mounted(), "mounting a tmpfs needs root rights");
    saveJobForCommandLine();
    QElapsedTimer timer;
    timer.start();
    const CliRun run = RunCli({"restore", job->stJobName, "--to", output});
    std::cout << "[ full output drive ] restore took " << timer.elapsed() << " ms\n";
    const std::string shown = (run.out + run.err).toStdString();
    EXPECT_EQ(run.code, CliApp::kFinishedWithErrors) << shown;
    EXPECT_FALSE(run.out.contains("Retry after")) << shown;
    const QStringList errors = errorLines(run.out);
    ASSERT_EQ(errors.size(), 1) << shown;
    EXPECT_TRUE(errors[0].contains(QRegularExpression(
        "The drive of the output directory is full: .*/Docs/d.bin \\(.* more free space is needed\\). "
        "The restore stops here.$")))
        << shown;
    // What is there is whole: no partly written file, no temporary copy.
    const QStringList files = treeOf(output).filter(QRegularExpression("[^/]$"));
    EXPECT_FALSE(files.contains("Docs/d.bin"));
    for (const QString& file : files) {
        ASSERT_TRUE(finalState().contains(file)) << file.toStdString();
        EXPECT_EQ(readFile(output + '/' + file), finalState().value(file)) << file.toStdString();
    }
    EXPECT_TRUE(run.out.contains(QStringLiteral("Restored %1 of 6 files").arg(files.size()))) << shown;
    EXPECT_TRUE(run.out.contains("Restore job \"Docs job\" is finished with errors.")) << shown;
}

// Single items chosen with --only follow the same rules: the missing copy is one error, the other
// chosen item is restored.
TEST_F(RestoreDamageTest, ChosenItemsFollowTheSameRules)
{
    ASSERT_TRUE(QFile::remove(storedPath(kFull + "/Docs/sub/b.txt")));
    saveJobForCommandLine();
    const QString output = makeFolder("restored");
    const CliRun run =
        RunCli({"restore", job->stJobName, "--to", output, "--only", "Docs/sub", "--only", "Docs/a.txt"});
    const std::string shown = (run.out + run.err).toStdString();
    EXPECT_EQ(run.code, CliApp::kFinishedWithErrors) << shown;
    const QStringList errors = errorLines(run.out);
    ASSERT_EQ(errors.size(), 1) << shown;
    EXPECT_TRUE(errors[0].contains("The copy in the backup is missing: ")) << shown;
    EXPECT_EQ(treeOf(output), QStringList({"Docs/", "Docs/a.txt", "Docs/sub/", "Docs/sub/c.txt"})) << shown;
    EXPECT_EQ(readFile(output + "/Docs/a.txt"), "alpha 3");
    EXPECT_EQ(readFile(output + "/Docs/sub/c.txt"), "charlie");
    EXPECT_TRUE(run.out.contains("Restored 2 of 3 files, 1 errors.")) << shown;
}

// A name that is not valid UTF-8 is stored like any other and the command line's restore gives it
// back byte for byte, with nothing looked for that is not there.
TEST_F(RestoreDamageTest, ANameThatIsNotUtf8IsStoredAndRestored)
{
    const QByteArray odd = QFile::encodeName(sourceRoot + "/Docs/") + "caf\xE9.txt";
    {
        const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "latin-1 name", 12), 12);
        ::close(fd);
    }
    writeSource("Docs/g.txt", "golf");
    runBackup();
    const QStringList stored = catalog(storedPath(subfolder(8, "Incremental") + "/_rf.obl"));
    EXPECT_EQ(stored.filter(QRegularExpression("caf")),
              QStringList{QString("Docs/caf") + QChar(0xF7E9) + ".txt"})
        << stored.join(' ').toStdString();
    EXPECT_TRUE(stored.contains("Docs/g.txt")) << stored.join(' ').toStdString();

    saveJobForCommandLine();
    const QString output = makeFolder("restored");
    const CliRun run = RunCli({"restore", job->stJobName, "--to", output});
    const std::string shown = (run.out + run.err).toStdString();
    EXPECT_EQ(run.code, CliApp::kOk) << shown;
    EXPECT_EQ(readFile(output + "/Docs/g.txt"), "golf");
    const int fd = ::open((QFile::encodeName(output + "/Docs/") + "caf\xE9.txt").constData(), O_RDONLY);
    ASSERT_GE(fd, 0) << shown;
    char content[32] = {};
    EXPECT_EQ(::read(fd, content, sizeof content), 12);
    ::close(fd);
    EXPECT_STREQ(content, "latin-1 name");
    EXPECT_TRUE(run.out.contains("Restored 8 of 8 files, 0 errors.")) << shown;
}

// The share goes away in the middle of a large file. Back within the retry time, the restore goes on
// and finishes whole; not back, it stops with what it has and says how far it got.
class RestoreShareLostTest : public RestoreDamageTest, public ::testing::WithParamInterface<bool>
{
protected:
    bool onShare() const override { return true; }
};

TEST_P(RestoreShareLostTest, TheRestoreWaitsForTheShareOnlyAsLongAsTheOptionsSay)
{
    const bool comesBack = GetParam();
    GlobalOptions.Processing.IfDestinationNotAvailable_Retry_Times = 3;
    GlobalOptions.Processing.IfDestinationNotAvailable_Wait_Sec = 2;
    ScriptedRestoreUi ui;
    ui.outputFolder = makeFolder("restored");
    ui.point = ScriptedRestoreUi::kLatest;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(job->Restore(ui));
    ASSERT_TRUE(waitFor([this] { return job->CurrentFileOperationPath.get().endsWith("/Docs/huge.bin"); }))
        << logLines().join('\n').toStdString();
    job->Pause();
    ASSERT_TRUE(waitFor([this] { return job->WaitingWhilePaused.load(); }, 30000));
    smb->stop();
    job->SetStatus(jsRunning);
    if (comesBack) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(smb->start()) << smb->errorText().toStdString();
    }
    waitUntilIdle();
    std::cout << "[ share " << (comesBack ? "back" : "gone") << " ] restore took " << timer.elapsed()
              << " ms\n";
    if (!comesBack) {
        ASSERT_TRUE(smb->start()) << smb->errorText().toStdString();
    }

    const QStringList log = logLines();
    const std::string shown = log.join('\n').toStdString();
    EXPECT_GE(log.filter("Retry after 2 seconds.").size(), 1) << shown;
    const QStringList files = treeOf(ui.outputFolder).filter(QRegularExpression("[^/]$"));
    QMap<QString, QByteArray> expected = finalState();
    expected.insert("Docs/huge.bin", QByteArray());
    if (comesBack) {
        EXPECT_EQ(TCliContext::runResultCode(*job), CliApp::kOk) << shown;
        EXPECT_EQ(files, QStringList(expected.keys())) << shown;
        EXPECT_EQ(log.filter(QRegularExpression("Restored 7 of 7 files, 0 errors.$")).size(), 1) << shown;
    } else {
        EXPECT_EQ(TCliContext::runResultCode(*job), CliApp::kCancelled) << shown;
        const QStringList errors = log.filter(": ERROR: ");
        ASSERT_EQ(errors.size(), 1) << shown;
        EXPECT_TRUE(errors[0].contains("The backup storage cannot be reached, so the restore stops here: "))
            << shown;
        // How far it got: the count says how many files have their final version.
        EXPECT_LT(files.size(), 7) << shown;
        EXPECT_EQ(log.filter(QRegularExpression("Restored [0-6] of 7 files, 1 errors.$")).size(), 1) << shown;
    }
    // What is there is whole: a file that changed may still hold the version of an earlier point of the
    // chain when the restore stopped before the later one.
    const QMap<QString, QByteArray> earlier{{"Docs/a.txt", "alpha"}, {"Docs/e.txt", "echo"}};
    for (const QString& file : files) {
        ASSERT_TRUE(expected.contains(file)) << file.toStdString();
        const QByteArray content =
            file == "Docs/huge.bin" ? QByteArray() : readFile(ui.outputFolder + '/' + file);
        if (file != "Docs/huge.bin" && !(!comesBack && content == earlier.value(file))) {
            EXPECT_EQ(content, expected.value(file)) << file.toStdString();
        }
    }
    if (files.contains("Docs/huge.bin")) {
        EXPECT_EQ(QFileInfo(ui.outputFolder + "/Docs/huge.bin").size(), kHugeSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Share, RestoreShareLostTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BackInTime" : "NotBack"; });

} // namespace
