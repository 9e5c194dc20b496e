// A restore into a folder that holds files: older or equal ones are replaced, but a file newer than its
// restored copy and different from it is only replaced, kept beside or left as `--existing` says, and the
// log names it.
#include "support/EngineTestSupport.h"

#include "cli/CliApp.h"
#include "jobs/JobCatalogue.h"
#include "platform/desktop/StandardFolders.h"
#include "support/CliRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace TestEnvironment;

namespace {

// One choice for --existing and what the restore must then leave behind.
struct NewerCase
{
    const char* name;
    QStringList options;
    QByteArray work;    // what Docs/work.txt holds after the restore
    bool keptBeside;    // the newer work.txt is kept under a "before restore" name
    const char* logged; // the line that names the newer file
};

// gtest uses this to print the case's name instead of the struct's bytes.
void PrintTo(const NewerCase& c, std::ostream* out)
{
    *out << c.name;
}

class RestoreOverNewerTest : public EngineTest, public ::testing::WithParamInterface<NewerCase>
{
};

TEST_P(RestoreOverNewerTest, ANewerFileIsNeverReplacedSilently)
{
    const NewerCase& c = GetParam();
    ConfigureJob(*job, btInc, {sourceRoot + "/Docs/*"});
    writeSource("Docs/work.txt", "as backed up");
    // The three files cover three rules: a newer and different file, an older file, and a newer
    // but equal file.
    writeSource("Docs/old.txt", "as backed up");
    writeSource("Docs/same.txt", "same");
    runBackup();
    QDir().mkpath(StandardFolders::applicationDataFolder());
    // The job is saved and listed so the command line can find it by name.
    ASSERT_TRUE(job->SaveLocalJobFile(LocalJobFilePath(job->stJobName)));
    writeFile(JobsListFilePath(), "\xEF\xBB\xBF" + job->stJobName.toUtf8() + "\r\n");

    const QString output = makeFolder("restored");
    // Taken after the backup, so the placed files are newer than their backed-up copies.
    const QDateTime later = QDateTime::currentDateTime();
    const auto place = [&](const QString& relative, const QByteArray& content, const QDateTime& mtime) {
        writeFile(output + '/' + relative, content);
        QFile file(output + '/' + relative);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(mtime, QFileDevice::FileModificationTime));
    };
    place("Docs/work.txt", "my newer work", later);
    // Dated before the backup ran, so this file is replaced whatever the option says.
    place("Docs/old.txt", "older than the backup", QDateTime(QDate(2019, 1, 1), QTime(8, 0)));
    place("Docs/same.txt", "same", later); // newer, but nothing would be lost

    const CliRun run = RunCli(QStringList{"restore", job->stJobName, "--to", output} + c.options);
    const std::string shown = (run.out + run.err).toStdString();
    EXPECT_EQ(run.code, CliApp::kOk) << shown;
    EXPECT_EQ(readFile(output + "/Docs/work.txt"), c.work);
    EXPECT_EQ(readFile(output + "/Docs/old.txt"), "as backed up");
    EXPECT_EQ(readFile(output + "/Docs/same.txt"), "same");
    const QStringList kept = treeOf(output).filter("before restore");
    if (c.keptBeside) {
        ASSERT_EQ(kept.size(), 1) << shown;
        // The kept name adds the date and time, with dots between its parts, before the extension.
        EXPECT_TRUE(kept[0].contains(QRegularExpression(
            "^Docs/work \\(before restore \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\)\\.txt$")))
            << kept[0].toStdString();
        EXPECT_EQ(readFile(output + '/' + kept[0]), "my newer work");
        // When the file is kept beside, the logged path is that of the kept copy; otherwise it is
        // work.txt's own path.
        EXPECT_TRUE(run.out.contains(c.logged + (" " + output + '/' + kept[0]))) << shown;
    } else {
        EXPECT_EQ(kept, QStringList()) << shown;
        EXPECT_TRUE(run.out.contains(c.logged + (" " + output + "/Docs/work.txt"))) << shown;
    }
    // Exactly one such line: old.txt is older and same.txt is equal, so neither is named.
    EXPECT_EQ(run.out.count("A newer file at the target"), 1) << "only work.txt is named\n" << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Choices, RestoreOverNewerTest,
    ::testing::Values(
        NewerCase{"Default", {}, "as backed up", true, "A newer file at the target is kept as:"},
        NewerCase{"KeepBoth",
                  {"--existing", "keep-both"},
                  "as backed up",
                  true,
                  "A newer file at the target is kept as:"},
        NewerCase{"Replace",
                  {"--existing", "replace"},
                  "as backed up",
                  false,
                  "A newer file at the target is replaced:"},
        NewerCase{"Skip",
                  {"--existing", "skip"},
                  "my newer work",
                  false,
                  "A newer file at the target is kept and not restored:"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown word is rejected with the usage code, and the message lists the three accepted words.
TEST_F(EngineTest, ExistingTakesOneOfItsThreeWords)
{
    const CliRun run = RunCli({"restore", "Docs job", "--to", makeFolder("out"), "--existing", "overwrite"});
    EXPECT_EQ(run.code, CliApp::kUsage);
    EXPECT_TRUE(run.err.contains("--existing takes replace, keep-both or skip")) << run.err.toStdString();
}

} // namespace
