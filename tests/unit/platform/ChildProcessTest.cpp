// A child program read through a pipe while it runs.
#include "platform/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>

namespace {

// Each wait is bounded to 100 ms. The loop ends only once the child has finished and nothing is
// left in the pipe, so output written just before exit is still drained.
QByteArray readAll(TChildProcess& child)
{
    QByteArray output;
    while (!child.waitForFinished(100) || child.bytesAvailable() > 0)
        while (child.bytesAvailable() > 0)
            output += child.read(2400);
    return output;
}

TEST(ChildProcessTest, OutputAndErrorArriveThroughOnePipeAndTheExitCodeIsKept)
{
    // Set in this process so the child can inherit them. CHILD_TEST_REMOVED is also named in
    // start's removal list, so ${CHILD_TEST_REMOVED:-gone} prints "gone".
    qputenv("CHILD_TEST_INHERITED", "inherited");
    qputenv("CHILD_TEST_REMOVED", "removed");
    TChildProcess child;
    ASSERT_EQ(
        child.start("sh",
                    {"-c",
                     "echo out; echo err >&2; read line || echo no-input; "
                     "echo \"$CHILD_TEST_INHERITED $CHILD_TEST_SET ${CHILD_TEST_REMOVED:-gone}\"; exit 3"},
                    {{"CHILD_TEST_SET", "set"}}, {"CHILD_TEST_REMOVED"}),
        0);
    // "err" is interleaved with stdout in the same pipe. "no-input" shows the child's read hits
    // end of input.
    EXPECT_EQ(readAll(child), "out\nerr\nno-input\ninherited set gone\n");
    EXPECT_TRUE(child.hasFinished());
    EXPECT_TRUE(child.exitedNormally());
    EXPECT_EQ(child.exitCode(), 3);
}

TEST(ChildProcessTest, MissingProgramIsReportedAndAnotherCanBeTried)
{
    TChildProcess child;
    ASSERT_EQ(child.openPipe(), 0);
    // start returns an errno value, ENOENT both for a PATH lookup and for an absolute path.
    EXPECT_EQ(child.start("zorvan-no-such-program", {}), ENOENT);
    EXPECT_EQ(child.start("/nonexistent/folder/program", {}), ENOENT);
    // After failed starts the same object is not started and can still start another program.
    EXPECT_FALSE(child.isStarted());
    ASSERT_EQ(child.start("/bin/echo", {"second"}), 0);
    EXPECT_EQ(readAll(child), "second\n");
}

TEST(ChildProcessTest, WaitReturnsAfterItsTimeOutAndTerminateEndsTheChild)
{
    TChildProcess child;
    ASSERT_EQ(child.start("sleep", {"30"}), 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(child.waitForFinished(100));
    // 90 rather than 100 leaves room for a coarse clock.
    EXPECT_GE(timer.elapsed(), 90);
    EXPECT_EQ(child.bytesAvailable(), 0);
    child.terminate();
    EXPECT_TRUE(child.waitForFinished(5000));
    EXPECT_FALSE(child.exitedNormally());
    // terminate ends the child with SIGTERM, so it does not count as a normal exit.
    EXPECT_EQ(child.exitSignal(), SIGTERM);
}

} // namespace
