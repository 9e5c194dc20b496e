// zorvanbackup-cli create and edit: the schedule and settings options of both kinds of job and the
// wizards' checks on them, read back as `show --json` prints the job. A refused change leaves the job
// file as it was; a change made while the job runs is refused.
#include "cli/CliApp.h"
#include "events/EventsLog.h"
#include "jobs/JobCatalogue.h"
#include "platform/desktop/StandardFolders.h"
#include "platform/process/JobRunLock.h"
#include "support/CliRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>
#include <memory>
#include <vector>

using namespace TestEnvironment;

namespace {

// Runs `show <name> --json` and parses its output; if the output is not valid JSON the result is
// an empty object, so every field check on it fails instead of crashing.
QJsonObject showJson(const QString& name)
{
    const CliRun run = RunCli({"show", name, "--json"});
    EXPECT_EQ(run.code, CliApp::kOk) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// Flattens a JSON array into strings so lists compare as a QStringList: numbers become integer
// text (day 5 becomes "5"), and a value that is not an array gives an empty list.
QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list.append(item.isDouble() ? QString::number(item.toInt()) : item.toString());
    return list;
}

// One step of a table: the command line and either the usage error it gets or what the job then holds.
struct TStep
{
    using TCheck = std::function<void(const QJsonObject& job, const QJsonObject& schedule)>;
    // A refusal step: the string literal picks this constructor, so the table rows stay brace
    // lists.
    TStep(const QStringList& args, const char* refusal) : args(args), refusal(refusal) {}
    // An accepted step: a lambda in the table converts to TCheck and picks this constructor.
    TStep(const QStringList& args, TCheck check) : args(args), check(std::move(check)) {}

    QStringList args;
    const char* refusal = nullptr; // part of the message of a refused step (exit code 64)
    // May be empty; runSteps then checks only the exit code and the modification time.
    TCheck check;
};

class CliEditTest : public testing::Test
{
protected:
    // Each test starts with no jobs list and no queued events, so steps such as `create Docs`
    // never meet a job or event left by an earlier test.
    void SetUp() override
    {
        QDir(StandardFolders::applicationDataFolder()).removeRecursively();
        QDir().mkpath(StandardFolders::applicationDataFolder());
        EventsQueue().takeAll();
        // The folders and files made here are the sources, destinations and password file that the
        // step tables name.
        work = makeFolder("edit");
        for (const char* folder : {"/docs/work", "/photos", "/other/work", "/usb", "/usb2"})
            QDir().mkpath(work + folder);
        writeFile(work + "/notes.txt", "notes");
        writeFile(work + "/password", "s3cret\n");
    }

    // Runs the steps in order on the job `name`; a refused step must leave its job file untouched and
    // the one accepted must move its modification time forward.
    void runSteps(const QString& name, const QList<TStep>& steps)
    {
        for (const TStep& step : steps) {
            const QString line = step.args.join(' ');
            // The job file may not exist before the first `create` step, so it is read again
            // before each step.
            const QString path = LocalJobFilePath(name);
            const QByteArray before = readFile(path);
            // One second early, so a last_modified stored in whole seconds still compares as not
            // before the step started.
            const QDateTime started = QDateTime::currentDateTime().addMSecs(-1000);
            const CliRun run = RunCli(step.args);
            // A refused step must exit with the usage code, name the problem on stderr and leave
            // the job file byte for byte as it was; it never reaches `show`.
            if (step.refusal) {
                EXPECT_EQ(run.code, CliApp::kUsage) << line.toStdString() << "\n" << run.err.toStdString();
                EXPECT_TRUE(run.err.contains(QString::fromUtf8(step.refusal))) << line.toStdString() << "\n"
                                                                               << run.err.toStdString();
                EXPECT_EQ(readFile(path), before) << line.toStdString();
                continue;
            }
            // ASSERT stops the table here, because every later step depends on the state this step
            // should have made.
            ASSERT_EQ(run.code, CliApp::kOk) << line.toStdString() << "\n" << run.err.toStdString();
            const QJsonObject job = showJson(name);
            const QJsonObject schedule = job["schedule"].toObject();
            // A later last_modified shows that the accepted step really wrote the job, even when
            // the check finds no visible change.
            EXPECT_GE(QDateTime::fromString(schedule["last_modified"].toString(), Qt::ISODate), started)
                << line.toStdString();
            if (step.check)
                step.check(job, schedule);
        }
    }

    // Root of this test's folder tree, made fresh in SetUp.
    QString work;
};

TEST_F(CliEditTest, FilesJobOptionsAndTheirChecks)
{
    const QString docs = work + "/docs";
    const QStringList edit = {"edit", "Docs"};
    // The steps build on each other in order; for example, the days 1 and 5 set by the third step
    // are still checked after the switch to days of the month.
    const QList<TStep> steps = {
        {{"create", "Docs", "--source", docs, "--dest", work + "/usb", "--at", "08:00:00", "--at", "08:00:00",
          "--days-of-week", "mon"},
         "Record already exists"},
        {{"create", "Docs", "--source", docs, "--dest", work + "/usb", "--days-of-week", "mon"},
         "Please add at least one record to the timetable."},
        {{"create", "Docs", "--source", docs, "--dest", work + "/usb", "--days-of-week", "MON,friday", "--at",
          "20:00:00", "--at", "08:00:00"},
         [](const QJsonObject& job, const QJsonObject& s) {
             // The first two creates were refused, so this create is the first one to write the
             // Docs job.
             EXPECT_EQ(s["type"], "days_of_week");
             // "MON,friday" shows that day names may be short or full and in any case; they are
             // stored as ISO numbers, Monday 1 to Sunday 7.
             EXPECT_EQ(strings(s["days_of_week"]), QStringList({"1", "5"}));
             // The times were given as 20:00 and then 08:00, and they come back sorted.
             EXPECT_EQ(strings(s["timetable"]), QStringList({"08:00:00", "20:00:00"}));
             // A new job runs missed starts, as the wizard's new job does.
             EXPECT_TRUE(s["run_missed_start"].toBool());
             EXPECT_FALSE(s["shutdown_at_end"].toBool());
             // The next start must lie in the future and fall on one of the chosen days
             // (QDate::dayOfWeek uses 1 for Monday).
             const QDateTime next = QDateTime::fromString(s["next_start"].toString(), Qt::ISODate);
             EXPECT_TRUE(next > QDateTime::currentDateTime()) << s["next_start"].toString().toStdString();
             EXPECT_TRUE(next.date().dayOfWeek() == 1 || next.date().dayOfWeek() == 5);
             // No --type was given, so the job gets the incremental default.
             EXPECT_EQ(job["backup_type"], "incremental");
         }},
        {edit + QStringList{"--at", "12:00:00", "--at", "06:00:00", "--at", "12:00:00"},
         "Record already exists"},
        {edit + QStringList{"--at", "24:00:00"}, "--at takes a time of day as HH:MM:SS"},
        {edit + QStringList{"--at", "8:00"}, "--at takes a time of day as HH:MM:SS"},
        {edit + QStringList{"--days-of-week", ""}, "Please specify at least one day."},
        {edit + QStringList{"--days-of-week", "mon,funday"}, "--days-of-week takes day names"},
        {edit + QStringList{"--days-of-month", "0"}, "--days-of-month takes days 1 to 31"},
        {edit + QStringList{"--days-of-month", "1", "--days-of-week", "mon"}, "give one of --days-of-week"},
        {edit + QStringList{"--no-schedule", "--days-of-week", "mon"}, "give one of --days-of-week"},
        {edit + QStringList{"--days-of-month", "1,15,31", "--at", "23:30:00", "--at", "06:30:00"},
         [](const QJsonObject&, const QJsonObject& s) {
             // Day 31 is accepted, so the highest valid day passes the 1 to 31 check that refused
             // 0.
             EXPECT_EQ(s["type"], "days_of_month");
             EXPECT_EQ(strings(s["days_of_month"]), QStringList({"1", "15", "31"}));
             // The new --at list replaces the old timetable instead of adding to it.
             EXPECT_EQ(strings(s["timetable"]), QStringList({"06:30:00", "23:30:00"}));
             // The other kind of days is kept, as the wizard keeps its unticked list.
             EXPECT_EQ(strings(s["days_of_week"]), QStringList({"1", "5"}));
         }},
        {edit + QStringList{"--no-run-missed", "--shutdown-at-end"},
         [](const QJsonObject&, const QJsonObject& s) {
             // These two flags change only themselves; the schedule type set by the previous step
             // stays.
             EXPECT_FALSE(s["run_missed_start"].toBool());
             EXPECT_TRUE(s["shutdown_at_end"].toBool());
             EXPECT_EQ(s["type"], "days_of_month");
         }},
        {edit + QStringList{"--no-schedule"},
         [](const QJsonObject&, const QJsonObject& s) {
             // A disabled schedule has no next start, shown as an empty string, but it keeps its
             // timetable for a later re-enable.
             EXPECT_EQ(s["type"], "disabled");
             EXPECT_EQ(s["next_start"], "");
             EXPECT_EQ(strings(s["timetable"]), QStringList({"06:30:00", "23:30:00"}));
         }},
        {edit + QStringList{"--type", "full", "--full-every", "3", "--keep-full", "2", "--remove-before"},
         [](const QJsonObject& job, const QJsonObject& s) {
             // --full-every and --keep-full come back as JSON numbers.
             EXPECT_EQ(job["backup_type"], "full");
             EXPECT_EQ(job["full_every"], 3);
             EXPECT_EQ(job["keep_full"], 2);
             EXPECT_TRUE(job["remove_before"].toBool());
             // Changing the backup settings leaves the disabled schedule alone.
             EXPECT_EQ(s["type"], "disabled");
         }},
        {edit + QStringList{"--include", ".txt"}, "Characters * . , \\ / are not allowed."},
        {edit + QStringList{"--exclude", " ; "}, "Please specify extensions separated by ;"},
        {edit + QStringList{"--include", "txt", "--no-filter"}, "give one of --include, --exclude"},
        {edit + QStringList{"--include", " ;TXT; Doc;"},
         [](const QJsonObject& job, const QJsonObject&) {
             // " ;TXT; Doc;" is trimmed, loses its empty entries and is lower-cased, then joined
             // with ";" to give "txt;doc".
             EXPECT_EQ(job["filter"], "include_only");
             EXPECT_EQ(job["extensions"], "txt;doc");
         }},
        {edit + QStringList{"--no-filter", "--no-remove-before"},
         [](const QJsonObject& job, const QJsonObject&) {
             // Turning off the filter and remove-before keeps the full backup type set two steps
             // earlier.
             EXPECT_EQ(job["filter"], "none");
             EXPECT_FALSE(job["remove_before"].toBool());
             EXPECT_EQ(job["backup_type"], "full");
         }},
        {edit + QStringList{"--add-source", work + "/photos", work + "/notes.txt"},
         [&](const QJsonObject& job, const QJsonObject&) {
             EXPECT_EQ(strings(job["sources"]),
                       QStringList({docs + "/*", work + "/photos/*", work + "/notes.txt"}));
         }},
        {edit + QStringList{"--add-source", work + "/docs/work", work + "/other/work"},
         "Among the items there are files or folders having the same name"},
        {edit + QStringList{"--add-source", work + "/missing"}, "the source does not exist"},
        {edit + QStringList{"--remove-source", work + "/usb"}, "is not a source of the job"},
        {edit + QStringList{"--remove-source", docs + "/*", work + "/notes.txt"},
         [&](const QJsonObject& job, const QJsonObject&) {
             EXPECT_EQ(strings(job["sources"]), QStringList({work + "/photos/*"}));
         }},
        {edit + QStringList{"--remove-source", work + "/photos"},
         "Please add one or more sources to the list"},
        {edit + QStringList{"--source", work + "/other/work", work + "/docs"},
         [&](const QJsonObject& job, const QJsonObject&) {
             // --source replaces the whole list and keeps the order given.
             EXPECT_EQ(strings(job["sources"]), QStringList({work + "/other/work/*", docs + "/*"}));
         }},
        {edit + QStringList{"--dest", "//nas"}, "Please choose correct UNC-path"},
        {edit + QStringList{"--user", "ann", "--password-file", work + "/password"},
         "--user applies to network destinations only"},
        {edit + QStringList{"--dest", "\\\\nas\\backups", "--user", "ann", "--password-file",
                            work + "/password"},
         [](const QJsonObject& job, const QJsonObject&) {
             // The backslash UNC path is stored with forward slashes; the password read from the
             // file is reported only as being set.
             EXPECT_EQ(job["destination_type"], "network");
             EXPECT_EQ(job["destination"], "//nas/backups");
             EXPECT_EQ(job["network_user"], "ann");
             EXPECT_TRUE(job["network_password_set"].toBool());
         }},
        // A local destination keeps the stored network user and password, as the wizard does.
        {edit + QStringList{"--dest", work + "/usb2"},
         [&](const QJsonObject& job, const QJsonObject&) {
             // A local folder destination is reported as external_device.
             EXPECT_EQ(job["destination_type"], "external_device");
             EXPECT_EQ(job["destination"], work + "/usb2");
             EXPECT_EQ(job["network_user"], "ann");
             EXPECT_TRUE(job["network_password_set"].toBool());
         }},
        {edit + QStringList{"--kind", "files"}, "unexpected argument: --kind"},
        {edit + QStringList{"--volume", "/dev/sdb1"}, "unexpected argument: --volume"},
        {edit, "nothing to change"},
    };
    // Each step works on the job "Docs", which the third step creates.
    runSteps("Docs", steps);

    // Editing a job that does not exist is a usage error that names the job; the command is run
    // once for each check.
    EXPECT_EQ(RunCli({"edit", "Nobody", "--no-schedule"}).code, CliApp::kUsage);
    EXPECT_TRUE(RunCli({"edit", "Nobody", "--no-schedule"}).err.contains("no job named \"Nobody\""));
}

TEST_F(CliEditTest, DriveImageJobOptionsAndTheirChecks)
{
    const QStringList edit = {"edit", "Disk"};
    const QList<TStep> steps = {
        {{"create", "Disk", "--kind", "image", "--volume", "/dev/sdb1", "--dest", work + "/usb",
          "--days-of-month", "31", "--at", "01:00:00", "--no-run-missed"},
         [](const QJsonObject& job, const QJsonObject& s) {
             // This job is created with days of the month directly, with no days-of-week step
             // before it.
             EXPECT_EQ(s["type"], "days_of_month");
             EXPECT_EQ(strings(s["days_of_month"]), QStringList({"31"}));
             EXPECT_FALSE(s["run_missed_start"].toBool());
             // Day 31 still gives a next start.
             EXPECT_FALSE(s["next_start"].toString().isEmpty());
             // No --keep-versions was given, so autoclean starts off.
             EXPECT_FALSE(job["autoclean"].toBool());
         }},
        {edit + QStringList{"--days-of-month", "15", "--at", "01:00:00", "--at", "01:00:00"},
         "Record already exists"},
        {edit + QStringList{"--keep-versions", "0"}, "--keep-versions takes a number of 1 or more"},
        {edit + QStringList{"--source", work}, "unexpected argument: --source"},
        {edit + QStringList{"--volume", "/dev/sdc1", "--volume", "/dev/sdc2", "--keep-versions", "4",
                            "--days-of-week", "sat,sun", "--shutdown-at-end"},
         [](const QJsonObject& job, const QJsonObject& s) {
             // Repeated --volume options replace the create-time volume and keep the given order.
             EXPECT_EQ(strings(job["volumes"]), QStringList({"/dev/sdc1", "/dev/sdc2"}));
             EXPECT_TRUE(job["autoclean"].toBool());
             // A --keep-versions value turns autoclean on; keep_versions comes back as the string
             // "4", not a number.
             EXPECT_EQ(job["keep_versions"], "4");
             EXPECT_EQ(s["type"], "days_of_week");
             // "sat,sun" maps to 6 and 7.
             EXPECT_EQ(strings(s["days_of_week"]), QStringList({"6", "7"}));
             // No --at was given, so the 01:00 time from the create step stays.
             EXPECT_EQ(strings(s["timetable"]), QStringList({"01:00:00"}));
             EXPECT_TRUE(s["shutdown_at_end"].toBool());
         }},
        {edit + QStringList{"--no-keep-versions", "--no-schedule"},
         [](const QJsonObject& job, const QJsonObject& s) {
             // --no-keep-versions turns autoclean off again.
             EXPECT_FALSE(job["autoclean"].toBool());
             EXPECT_EQ(s["type"], "disabled");
         }},
    };
    runSteps("Disk", steps);
}

TEST_F(CliEditTest, AChangeWhileTheJobRunsIsRefused)
{
    ASSERT_EQ(RunCli({"create", "Docs", "--source", work + "/docs", "--dest", work + "/usb"}).code,
              CliApp::kOk);
    // Kept to show that the refused edit leaves the job file byte for byte unchanged.
    const QByteArray before = readFile(LocalJobFilePath("Docs"));
    {
        // A run of the job, in this or another process, holds its run lock.
        TJobRunLock run(FoldJobName("Docs"));
        // Without the lock, the refusal below would test nothing, so the test stops here.
        ASSERT_TRUE(run.tryLock());
        // The edit names the job in lower case and is still refused, so the name lookup and the
        // run lock both match "Docs" regardless of that case difference.
        const CliRun refused = RunCli({"edit", "docs", "--days-of-week", "mon", "--at", "09:00:00"});
        // A running job gives the cancelled code, not the usage code, because the command itself
        // is valid.
        EXPECT_EQ(refused.code, CliApp::kCancelled);
        EXPECT_TRUE(
            refused.err.contains("Docs: Job is currently running.\nUnable to complete the action at the "
                                 "moment. Please try again in several seconds."))
            << refused.err.toStdString();
        EXPECT_EQ(readFile(LocalJobFilePath("Docs")), before);
    }
    // The lock is released when `run` leaves the block above, so the same edit now succeeds and
    // reports the stored name "Docs".
    const CliRun edited = RunCli({"edit", "docs", "--days-of-week", "mon", "--at", "09:00:00"});
    EXPECT_EQ(edited.code, CliApp::kOk) << edited.err.toStdString();
    EXPECT_EQ(edited.out, "Job \"Docs\" is changed.\n");
    EXPECT_EQ(showJson("Docs")["schedule"].toObject()["type"], "days_of_week");
}

} // namespace

namespace {

// Programs that change the jobs list at the same time each change only their own job: eight creates
// started at once leave eight jobs, and a remove or rename keeps the others' jobs.
TEST_F(CliEditTest, ProgramsChangingTheJobsListAtOnceLoseNoJob)
{
    QDir().mkpath(work + "/src");
    QDir().mkpath(work + "/usb");
    std::vector<std::unique_ptr<QProcess>> creates;
    QStringList expected;
    for (int i = 1; i <= 8; ++i) {
        const QString name = QStringLiteral("Job %1").arg(i);
        expected.append(name);
        auto process = std::make_unique<QProcess>();
        // ZORVAN_BIN_DIR comes from the build, so the test starts the CLI that was just built.
        process->setProgram(QStringLiteral(ZORVAN_BIN_DIR "/zorvanbackup-cli"));
        process->setArguments({"create", name, "--source", work + "/src", "--dest", work + "/usb"});
        // All eight processes start before any is waited on, so their reads and writes of the jobs
        // list overlap.
        process->start();
        creates.push_back(std::move(process));
    }
    for (const auto& process : creates) {
        // Each process gets up to 60 seconds; a timeout fails the test rather than hanging it.
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    QStringList names = TJobCatalogue::JobsListNames();
    // The processes finish in any order, so the names are sorted; "Job 1" to "Job 8" are already
    // in that order.
    names.sort();
    EXPECT_EQ(names, expected);

    // Each of these programs loaded the list before the others wrote theirs.
    TJobCatalogue stale;
    ASSERT_TRUE(stale.LoadJobsListAndJobs());
    EXPECT_EQ(RunCli({"remove", "Job 1"}).code, CliApp::kOk);
    EXPECT_EQ(RunCli({"rename", "Job 2", "Job Two"}).code, CliApp::kOk);
    // The stale catalogue saves its order after the move; the saved list must follow that order,
    // leave out the removed "Job 1" and the old name "Job 2", and add "Job Two" at the end.
    ASSERT_TRUE(stale.MoveDown(2)); // saves its order, as the window does after a move
    expected.clear();
    for (int i = 0; i < stale.count(); ++i) {
        if (stale.at(i)->stJobName != "Job 1" && stale.at(i)->stJobName != "Job 2")
            expected.append(stale.at(i)->stJobName);
    }
    expected.append("Job Two");
    EXPECT_EQ(TJobCatalogue::JobsListNames(), expected);
}

} // namespace
