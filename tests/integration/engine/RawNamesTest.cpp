// Names that are not valid UTF-8 (or that hold the characters the program uses to carry such bytes)
// are backed up by every job kind, to a local folder and to a share, and restored byte for byte.
#include "support/RestoreTestSupport.h"

#include "support/MissingFacility.h"

#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Relative path (raw bytes) to content; folders end with "/" and have no content.
using RawTree = std::map<QByteArray, QByteArray>;

// Walks a folder with POSIX calls on raw byte paths, so names are compared exactly as they are on
// disk, with no conversion to text. Each entry is keyed by its path below the starting folder. For
// example, a folder holding sub/x.txt gives the keys "sub/" and "sub/x.txt".
void readRawTree(const QByteArray& folder, const QByteArray& prefix, RawTree& tree)
{
    DIR* dir = ::opendir(folder.constData());
    ASSERT_NE(dir, nullptr) << folder.toStdString();
    // readdir returns entries in no set order, but std::map sorts its keys bytewise, so two trees
    // compare equal whatever the listing order.
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st;
        // lstat does not follow a symbolic link, so a link to a folder is not descended into as a
        // folder.
        ASSERT_EQ(::lstat(path.constData(), &st), 0);
        if (S_ISDIR(st.st_mode)) {
            // operator[] inserts the folder's key with empty content, so empty folders also take
            // part in the comparison.
            tree[prefix + name + '/'];
            readRawTree(path, prefix + name + '/', tree);
        } else {
            // The buffer is sized from lstat's st_size, and the single read below must fill it
            // exactly; a short read fails the test.
            QByteArray content(st.st_size, Qt::Uninitialized);
            const int fd = ::open(path.constData(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::read(fd, content.data(), content.size()), st.st_size);
            ::close(fd);
            tree[prefix + name] = content;
        }
    }
    ::closedir(dir);
}

RawTree rawTree(const QString& folder)
{
    RawTree tree;
    // The empty prefix makes the keys relative to folder, and folder itself gets no key.
    readRawTree(folder.toUtf8(), QByteArray(), tree);
    return tree;
}

using RawNamesParam = std::tuple<RestoreDestination, TBackupType>;

class RawNamesTest : public RestoreTest, public ::testing::WithParamInterface<RawNamesParam>
{
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        if (std::get<0>(GetParam()) == RestoreDestination::Smb)
            ZORVAN_SKIP_UNLESS(useSmbDestination(), "smbd cannot run here (needs root and samba)");
        const TBackupType type = std::get<1>(GetParam());
        job->Settings.Backup.BackupType = type;
        // A sync job writes into one folder; the other types get a new subfolder on each run.
        job->NewSubfolderIsCreatedForEachBackup = type != btSync;
        job->Settings.Backup.PerformFullBackup_EveryCopies = 10;
        job->Settings.Backup.NumberFullCopiesToKeep = 0;
        // The wildcard backs up the contents of Docs, and the restore puts them under "Docs/", as
        // the expected tree below shows.
        job->Settings.Sources.List = {sourceRoot + "/Docs/*"};
        root = (sourceRoot + "/Docs").toUtf8();
        // mkdir must return 0, so Docs must not exist before this point.
        ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    }

    void write(const QByteArray& relative, const QByteArray& content)
    {
        const QByteArray path = root + '/' + relative;
        // O_TRUNC lets a second write to the same name replace its content completely.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path.toStdString();
        ASSERT_EQ(::write(fd, content.constData(), content.size()), content.size());
        // Every write gets its own last-write time, as the change detection reads it.
        stamp += 60;
        // Sets both the access and the modification time. The first write gets 1700000060 and the
        // second 1700000120.
        const timespec times[2] = {{stamp, 0}, {stamp, 0}};
        ASSERT_EQ(::futimens(fd, times), 0);
        ::close(fd);
    }

    void backupWithoutProblems()
    {
        runBackup();
        // The log is attached to each check, so a failure shows what the job reported.
        const std::string log = logLines().join('\n').toStdString();
        ASSERT_FALSE(job->LastJobResult.Cancelled) << log;
        EXPECT_EQ(job->LastJobResult.ErrorsCount, 0) << log;
        EXPECT_EQ(job->LastJobResult.WarningsCount, 0) << log;
    }

    QByteArray root;
    time_t stamp = 1700000000;
};

TEST_P(RawNamesTest, EveryNameIsBackedUpAndRestoredByteForByte)
{
    // The folder with the raw name is made first so the file below it can be created.
    ASSERT_EQ(::mkdir((root + "/dir\xFF").constData(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(write("caf\xE9.txt", "Latin-1 name"));
    ASSERT_NO_FATAL_FAILURE(write("dir\xFF/inner \xC0\xAF.txt", "below a raw folder name"));
    ASSERT_NO_FATAL_FAILURE(write("\xEF\x9E\x80 escape range.txt", "a real U+F780"));
    // The literal is split because a hex escape takes every hex digit that follows; without the
    // split, the "e" would join \x9F.
    ASSERT_NO_FATAL_FAILURE(write("Gr\xC3\xBC\xC3\x9F"
                                  "e.txt",
                                  "valid UTF-8"));
    ASSERT_NO_FATAL_FAILURE(backupWithoutProblems());

    // A change under a raw name is seen and stored again.
    ASSERT_NO_FATAL_FAILURE(write("caf\xE9.txt", "Latin-1 name, changed"));
    ASSERT_NO_FATAL_FAILURE(backupWithoutProblems());

    // The restore goes to a new output folder, so its tree holds only what was restored.
    ui.outputFolder = freshOutput();
    ASSERT_NO_FATAL_FAILURE(restore());
    const std::string log = logLines().join('\n').toStdString();
    EXPECT_FALSE(job->LastJobResult.Cancelled) << log;
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0) << log;
    // Expected is built from the source as it stands now, after the change, so the restore must
    // give back the changed content, not the first version.
    RawTree expected;
    expected["Docs/"];
    for (const auto& [path, content] : rawTree(sourceRoot + "/Docs"))
        expected["Docs/" + path] = content;
    EXPECT_EQ(rawTree(ui.outputFolder), expected);
}

// The types table is indexed by the backup type's integer value, so its order must match the
// enum's.
std::string rawNamesName(const ::testing::TestParamInfo<RawNamesParam>& info)
{
    static const char* const types[] = {"Mirror", "Full", "Incremental"};
    return std::string(std::get<0>(info.param) == RestoreDestination::Smb ? "Smb" : "Local") +
           types[int(std::get<1>(info.param))];
}

// Combine yields 2 destinations × 3 types = 6 instances.
INSTANTIATE_TEST_SUITE_P(DestinationsAndTypes, RawNamesTest,
                         ::testing::Combine(::testing::Values(RestoreDestination::Local,
                                                              RestoreDestination::Smb),
                                            ::testing::Values(btSync, btFull, btInc)),
                         rawNamesName);

} // namespace
