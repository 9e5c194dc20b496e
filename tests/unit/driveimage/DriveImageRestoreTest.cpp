// Restore guidance of a drive image job: the storage check before the guidance opens, and the restart.
#include "driveimage/DriveImageRestore.h"
#include "base/AppState.h"
#include "events/EventsLog.h"
#include "jobs/uJob_DriveImage.h"
#include "options/uOptions.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// A drive image restore shows its error or its guidance through the interaction, and asks nothing.
class RecordingInteraction : public TRestoreInteraction
{
public:
    // Every prompt records its name as a question and declines. A drive image restore may only
    // show an error or the guidance, and restore() checks that no question was recorded.
    bool ChooseOutputFolder(QString&) override { return asked("folder"); }
    void ShowLoading() override { asked("loading"); }
    void CloseLoading() override { asked("loading closed"); }
    bool ChooseRestorePoint(const QStringList&, qint32&) override { return asked("point"); }
    // The comma operator records the question, then returns an empty password.
    QString QueryZipPassword(const QString&, const QString&) override { return asked("password"), QString(); }
    void ShowError(const QString& message) override { errors.append(message); }
    void ShowRestoreGuidance(TJob_DriveImage& job) override { guidance.append(job.stJobName); }
    QStringList questions;
    QStringList errors;
    QStringList guidance;

private:
    bool asked(const QString& what)
    {
        questions.append(what);
        return false;
    }
};

// Each test starts with default options and a job whose external-device destination is an existing
// folder. The options are copied into the job, and queued events are drained.
class DriveImageRestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlobalOptions = TOptions();
        job.DestinationType = dtExternalDevice;
        job.DestinationPath = TestEnvironment::makeFolder("image drive");
        job.OptionsToJobOptions();
        EventsQueue().takeAll();
    }
    // RestartComputerForRecovery sets AppTerminating, so it is reset here to keep later tests from
    // seeing it.
    void TearDown() override { AppTerminating = false; }

    // The restore as the program's callers reach it: through the job's base.
    void restore()
    {
        // The call goes through a base reference, so it reaches the drive image restore the way
        // other callers would. Restore returns true even when it cancels.
        TJob& anyKind = job;
        EXPECT_TRUE(anyKind.Restore(ui));
        EXPECT_TRUE(ui.questions.isEmpty()) << ui.questions.join(", ").toStdString();
    }

    RecordingInteraction ui;
    TJob_DriveImage job{"System image"};
};

TEST_F(DriveImageRestoreTest, ReachableStorageOpensTheGuidance)
{
    restore();
    EXPECT_EQ(ui.guidance, QStringList{"System image"});
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_TRUE(EventsQueue().takeAll().isEmpty());
}

TEST_F(DriveImageRestoreTest, UnreachableStorageIsReportedTwiceInTheEventsAndOnceInABoxWithoutCountingAnError)
{
    // The destination now names a folder that does not exist. The error and the cancel line go
    // into one box and two events, and the earlier count of 2 errors stays unchanged.
    job.DestinationPath += "/gone";
    job.LastJobResult.ErrorsCount = 2;
    restore();

    EXPECT_TRUE(ui.guidance.isEmpty());
    ASSERT_EQ(ui.errors.size(), 1);
    const QString error = "ERROR: The directory does not exist: " + job.DestinationPath;
    EXPECT_EQ(ui.errors.first(), error + "\n\"System image\" restore is cancelled.");
    const QStringList events = EventsQueue().takeAll();
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(events[0].endsWith(error));
    EXPECT_TRUE(events[1].endsWith("\"System image\" restore is cancelled."));
    EXPECT_EQ(job.LastJobResult.ErrorsCount, 2);
}

TEST_F(DriveImageRestoreTest, RestartMarksTheProgramEndingAndAsksForTheBootMenu)
{
    QStringList started;
    // The launcher is passed in, so no restart happens; it records the command and reports
    // failure. The shell command falls back to a plain reboot if the boot-menu option fails.
    RestartComputerForRecovery([&](const QString& program, const QStringList& arguments) {
        started = QStringList{program} + arguments;
        return false; // a failed start changes nothing: the program ends anyway
    });
    EXPECT_TRUE(AppTerminating);
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[0], "/bin/sh");
    EXPECT_EQ(started[2], "systemctl reboot --boot-loader-menu=0 || systemctl reboot");
}

} // namespace
