// The key test of backup and restore together: a seeded generator evolves a source tree over several
// runs (new, changed and deleted files and folders, nested and non-ASCII names, empty files, a file
// larger than the copy chunk, paths that turn from file to folder and back), a snapshot of the sources
// is taken at every run, and at the end every kept restore point is restored into an empty folder and
// compared with the snapshot of its run: paths, contents, last-write times and permission bits.
// Set ZORVAN_ROUNDTRIP_SEED to replay a failing seed.
#include "support/RestoreTestSupport.h"

#include "base/Clock.h"
#include "platform/fs/CopyFile.h"
#include "support/MissingFacility.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <random>
#include <sys/stat.h>

using namespace TestEnvironment;

namespace {

// Number of backup runs. Run 0 backs up the first tree and each later run evolves it first.
constexpr int kRuns = 8;

// One entry of a snapshot. Folders keep only isFolder, so two folders compare by kind alone. Files
// also carry content, last-write time in milliseconds and permission bits.
struct Entry
{
    bool isFolder = false;
    QByteArray content;
    qint64 mtimeMs = 0;
    unsigned mode = 0;
};
using Snapshot = std::map<QString, Entry>;

// Gives the permission bits of a path, including the setuid, setgid and sticky bits, and 0 when
// stat fails.
unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Walks the whole tree, including hidden and system entries, and keys each entry by its path
// relative to the folder.
Snapshot snapshotOf(const QString& folder)
{
    Snapshot snapshot;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        Entry entry;
        entry.isFolder = it.fileInfo().isDir();
        if (!entry.isFolder) {
            entry.content = readFile(path);
            entry.mtimeMs = it.fileInfo().lastModified().toMSecsSinceEpoch();
            entry.mode = modeOf(path);
        }
        // For example, folder "/t/src" and path "/t/src/Data/a" give the key "Data/a". The +1
        // drops the separator.
        snapshot[path.mid(folder.size() + 1)] = entry;
    }
    return snapshot;
}

// Every difference between what a point should hold and what its restore produced, one per line.
QStringList differences(const Snapshot& expected, const Snapshot& restored, bool unixModes)
{
    QStringList found;
    // Each expected path is looked up in the restored tree. A missing path or a change of kind is
    // reported alone, since its other fields mean nothing then.
    for (const auto& [path, want] : expected) {
        const auto got = restored.find(path);
        if (got == restored.end()) {
            found.append("missing: " + path);
            continue;
        }
        if (want.isFolder != got->second.isFolder) {
            found.append("kind differs: " + path);
            continue;
        }
        if (want.isFolder)
            continue;
        if (want.content != got->second.content)
            found.append(QStringLiteral("content differs: %1 (%2 bytes, restored %3)")
                             .arg(path)
                             .arg(want.content.size())
                             .arg(got->second.content.size()));
        if (want.mtimeMs != got->second.mtimeMs)
            found.append(
                QStringLiteral("last-write time differs: %1 (%2, restored %3)")
                    .arg(path, QDateTime::fromMSecsSinceEpoch(want.mtimeMs).toString(Qt::ISODateWithMs),
                         QDateTime::fromMSecsSinceEpoch(got->second.mtimeMs).toString(Qt::ISODateWithMs)));
        // A share keeps only the read-only attribute of the permission bits.
        const unsigned wantMode = unixModes ? want.mode : ((want.mode & 0222) ? 0644u : 0444u);
        // On a share the expected mode comes from the write bits alone. For example, 0755 and 0600
        // both expect 0644, while 0444 expects 0444.
        if (wantMode != got->second.mode)
            found.append(QStringLiteral("permissions differ: %1 (%2, restored %3)")
                             .arg(path)
                             .arg(wantMode, 0, 8)
                             .arg(got->second.mode, 0, 8));
    }
    // A second pass reports what the restore made that the snapshot never had.
    for (const auto& [path, entry] : restored) {
        if (expected.find(path) == expected.end())
            found.append("unexpected: " + path);
    }
    return found;
}

// Evolves the source tree: two folder sources and one single-file source, which always exist.
class TreeEvolver
{
public:
    // The same root and seed always produce the same sequence of changes.
    TreeEvolver(const QString& root, quint64 seed) : root(root), rng(seed) {}

    static inline const QStringList kFolderSources = {"Data", QStringLiteral("Ünïcödé Ordner")};
    static inline const QString kSingleFile = QStringLiteral("single file.txt");
    // The big file is left out of walk(), so random edits never touch it. Only runs 3 and 6 change
    // it, inside its second chunk.
    static inline const QString kBigFile = QStringLiteral("Data/big.bin");

    void initial()
    {
        for (const QString& source : kFolderSources)
            QDir().mkpath(root + '/' + source);
        write(kSingleFile, randomContent(), pickMode());
        // The size is larger than one copy chunk by 12345 bytes, so the file spans two chunks.
        QByteArray big(kCopyChunkSize + 12345, '\0');
        for (char& c : big)
            c = char(rng());
        write(kBigFile, big, 0644);
        for (int i = 0; i < 12; ++i)
            addFile();
        QDir().mkpath(root + "/Data/empty folder");
    }

    // One round of random changes. Its order is fixed, so a given seed always gives the same tree.
    void evolve(int run)
    {
        for (int i = between(2, 5); i > 0; --i)
            addFile();
        for (int i = between(1, 4); i > 0; --i)
            modifyFile();
        for (int i = between(0, 2); i > 0; --i)
            deleteFile();
        if (chance(30))
            deleteFolder();
        if (chance(30))
            recreateDeletedFile();
        if (chance(40))
            flipFileToFolder();
        if (chance(40))
            flipFolderToFile();
        // Adds an empty folder under a random folder. Such folders carry no file and test that
        // empty folders are restored.
        if (chance(25))
            QDir().mkpath(root + '/' + pick(folders()) + '/' + newName());
        if (run == 3 || run == 6) {
            // A change inside the second chunk of the large file only.
            QByteArray big = readFile(root + '/' + kBigFile);
            // Bytes kCopyChunkSize + 100 to kCopyChunkSize + 199 are rewritten, all in the second
            // chunk, while the first chunk stays the same.
            for (int i = 0; i < 100; ++i)
                big[kCopyChunkSize + 100 + i] = char(rng());
            write(kBigFile, big, 0644);
        }
        if (chance(50))
            write(kSingleFile, randomContent(), pickMode());
    }

private:
    // Both bounds are inclusive: between(2, 5) can give 2, 3, 4 or 5.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    // chance(30) is true for draws 1 to 30 out of 1 to 100, that is 30 percent.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Picks an element at a uniform random index.
    template <typename T> T pick(const QList<T>& list) { return list.at(between(0, int(list.size()) - 1)); }

    QString newName()
    {
        static const QStringList pieces = {"a",
                                           "Report",
                                           QStringLiteral("日本語"),
                                           QStringLiteral("naïve"),
                                           QStringLiteral("Ærø"),
                                           "x y",
                                           QStringLiteral("straße"),
                                           ".hidden",
                                           QStringLiteral("€uro"),
                                           QStringLiteral("smile 😀"),
                                           "semi;colon"};
        // The counter makes every name unique across calls, for example "Report_7" or "a_8.txt".
        QString name = pick(pieces) + '_' + QString::number(++counter);
        if (chance(50))
            name += pick(QStringList({".txt", ".bin", ".doc", ""}));
        return name;
    }

    QByteArray randomContent()
    {
        // One call in five gives an empty file.
        if (chance(20))
            return {};
        // Otherwise the content is 1 to 4096 random bytes.
        QByteArray content(between(1, 4096), '\0');
        for (char& c : content)
            c = char(rng());
        return content;
    }

    // 0644 is listed twice, so it comes up twice as often as each of the other modes.
    unsigned pickMode() { return pick(QList<unsigned>({0644, 0644, 0600, 0755, 0444, 0640})); }

    void write(const QString& relative, const QByteArray& content, unsigned mode)
    {
        const QString path = root + '/' + relative;
        // An existing file may have been left read-only at 0444. It is made writable first so the
        // new content can be written.
        if (QFileInfo::exists(path))
            ::chmod(QFile::encodeName(path).constData(), 0644);
        writeFile(path, content);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Every write gets its own last-write time, with milliseconds.
        stamp = stamp.addMSecs(60000 + between(1, 999));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
    }

    // Lists files or folders under the folder sources, without the big file. The list is sorted so
    // that pick() depends only on the seed and not on the order the directory returns.
    QStringList walk(bool wantFolders) const
    {
        QStringList found;
        for (const QString& source : kFolderSources) {
            QDirIterator it(root + '/' + source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (it.fileInfo().isDir() == wantFolders && path.mid(root.size() + 1) != kBigFile)
                    found.append(path.mid(root.size() + 1));
            }
        }
        found.sort();
        return found;
    }
    QStringList files() const { return walk(false); }
    // folders() adds the source roots as possible parents. innerFolders() leaves them out, so
    // deleting or flipping a folder never removes a source root.
    QStringList folders() const { return walk(true) + kFolderSources; }
    QStringList innerFolders() const { return walk(true); }

    void addFile()
    {
        QString parent = pick(folders());
        // About one time in three, one to three new nested folder names go between the picked
        // folder and the new file.
        for (int depth = chance(35) ? between(1, 3) : 0; depth > 0; --depth)
            parent += '/' + newName();
        write(parent + '/' + newName(), randomContent(), pickMode());
    }
    void modifyFile()
    {
        const QStringList all = files();
        if (!all.isEmpty())
            write(pick(all), randomContent(), pickMode());
    }
    void deleteFile()
    {
        const QStringList all = files();
        if (all.isEmpty())
            return;
        const QString gone = pick(all);
        QFile::remove(root + '/' + gone);
        // The deleted path is remembered so that a later run can bring it back.
        deleted.append(gone);
    }
    void deleteFolder()
    {
        const QStringList all = innerFolders();
        if (!all.isEmpty())
            QDir(root + '/' + pick(all)).removeRecursively();
    }
    void recreateDeletedFile()
    {
        if (deleted.isEmpty())
            return;
        const QString again = pick(deleted);
        const QFileInfo info(root + '/' + again);
        // A deleted file is brought back only when its parent folder still exists and nothing else
        // now sits at its path.
        if (info.dir().exists() && !info.exists())
            write(again, randomContent(), pickMode());
    }
    void flipFileToFolder()
    {
        const QStringList all = files();
        if (all.isEmpty())
            return;
        const QString path = pick(all);
        QFile::remove(root + '/' + path);
        // Writing a file beneath the old file's path turns that path into a folder.
        write(path + '/' + newName(), randomContent(), pickMode());
    }
    void flipFolderToFile()
    {
        const QStringList all = innerFolders();
        if (all.isEmpty())
            return;
        const QString path = pick(all);
        QDir(root + '/' + path).removeRecursively();
        // The removed folder's path is written as a file, so it turns into a file.
        write(path, randomContent(), pickMode());
    }

    QString root;
    std::mt19937_64 rng;
    int counter = 0;
    // A fixed starting time keeps the stamps of a given seed the same from one run of the test to
    // the next.
    QDateTime stamp = QDateTime(QDate(2021, 5, 1), QTime(9, 0, 0));
    QStringList deleted;
};

// The environment variable replays a seed reported by SCOPED_TRACE. Without it a fresh random seed
// is drawn.
quint64 chosenSeed()
{
    const QByteArray fixed = qgetenv("ZORVAN_ROUNDTRIP_SEED");
    if (!fixed.isEmpty())
        return fixed.toULongLong();
    return std::random_device()();
}

using RoundTripParam = std::tuple<TBackupType, RestoreDestination>;

// Each combination of backup type and destination is a separate test.
class RoundTripTest : public RestoreTest, public ::testing::WithParamInterface<RoundTripParam>
{
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        type = std::get<0>(GetParam());
        smbDestination = std::get<1>(GetParam()) == RestoreDestination::Smb;
        ZORVAN_SKIP_UNLESS(!smbDestination || useSmbDestination(),
                           "smbd cannot run here (needs root and samba)");
        job->Settings.Backup.BackupType = type;
        // A mirror keeps a single folder. Full and incremental backups get a subfolder for each
        // run.
        job->NewSubfolderIsCreatedForEachBackup = type != btSync;
        job->Settings.Backup.PerformFullBackup_EveryCopies = 2;
        // These settings combined with kRuns make retention drop some points. The test asserts
        // that this happened.
        job->Settings.Backup.NumberFullCopiesToKeep = type == btInc ? 2 : 3;
        // The two folders are backed up through their contents, and the single file by itself.
        job->Settings.Sources.List = {sourceRoot + "/Data/*",
                                      sourceRoot + QStringLiteral("/Ünïcödé Ordner/*"),
                                      sourceRoot + "/single file.txt"};
        // Hidden files are backed up because newName() can produce names that begin with a dot.
        GlobalOptions.Processing.SkipHiddenSystemFiles = false;
        GlobalOptions.ExcludedDirs.clear();
    }

    void backup()
    {
        runBackup();
        ASSERT_FALSE(job->LastJobResult.Cancelled) << logLines().join('\n').toStdString();
        ASSERT_EQ(job->LastJobResult.ErrorsCount, 0) << logLines().join('\n').toStdString();
    }

    // Restores point `index` (or the mirror) into a new folder and compares it with `expected`.
    void restoreAndCompare(qint32 index, const Snapshot& expected, const QString& what)
    {
        ui.outputFolder = freshOutput();
        ui.point = index;
        restore();
        ASSERT_FALSE(job->LastJobResult.Cancelled) << what.toStdString() << '\n'
                                                   << logLines().join('\n').toStdString();
        EXPECT_EQ(job->LastJobResult.ErrorsCount, 0) << what.toStdString();
        // On a share only the read-only attribute is compared, so full Unix modes are checked only
        // for a local destination.
        const QStringList found = differences(expected, snapshotOf(ui.outputFolder), !smbDestination);
        EXPECT_TRUE(found.isEmpty()) << what.toStdString() << ":\n" << found.join('\n').toStdString();
    }

    TBackupType type = btInc;
    bool smbDestination = false;
};

TEST_P(RoundTripTest, EveryKeptPointRestoresTheSourcesOfItsRun)
{
    const quint64 seed = chosenSeed();
    // Every failure message carries the seed and how to replay it.
    SCOPED_TRACE(QStringLiteral("seed %1 (replay with ZORVAN_ROUNDTRIP_SEED=%1)").arg(seed).toStdString());
    TreeEvolver tree(sourceRoot, seed);
    tree.initial();

    std::map<QString, Snapshot> byPoint;
    QStringList created;
    for (int run = 0; run < kRuns; ++run) {
        if (run > 0)
            tree.evolve(run);
        const Snapshot sources = snapshotOf(sourceRoot);
        ASSERT_NO_FATAL_FAILURE(backup()) << "run " << run;
        // A mirror is restored and compared right after each backup, since it only ever holds the
        // latest state. Index -1 stands for the mirror here.
        if (type == btSync) {
            // The mirror has a single state: the one of the last run.
            ASSERT_NO_FATAL_FAILURE(
                restoreAndCompare(-1, sources, QStringLiteral("mirror after run %1").arg(run)));
            EXPECT_FALSE(ui.chooserShown);
            continue;
        }
        // The newest point is last in the stored list, and it gets the snapshot taken just before
        // its backup.
        const QString point = storedBookkeeping().MainBackupList.last();
        created.append(point);
        byPoint[point] = sources;
    }
    if (type == btSync)
        return;

    // The first entry of the stored list is skipped, leaving the kept points. Their positions
    // match the indexes the chooser uses.
    const QStringList kept = storedBookkeeping().MainBackupList.mid(1);
    ASSERT_LT(kept.size(), created.size()) << "retention dropped no point";
    for (qint32 i = 0; i < kept.size(); ++i) {
        ASSERT_TRUE(byPoint.count(kept[i])) << kept[i].toStdString();
        // Each kept point must restore the exact sources of the run that made it.
        ASSERT_NO_FATAL_FAILURE(restoreAndCompare(i, byPoint[kept[i]], "point " + kept[i]));
    }
    // Dropped points are neither offered nor left on the storage.
    QStringList offered = ui.labels;
    for (const QString& point : std::as_const(created)) {
        if (kept.contains(point))
            continue;
        EXPECT_FALSE(offered.contains(QString(point).replace(';', ':'))) << point.toStdString();
        EXPECT_FALSE(QFileInfo::exists(stored(point))) << point.toStdString();
    }
    // The chooser offers exactly the kept points, no more and no fewer.
    EXPECT_EQ(offered.size(), kept.size());
}

std::string paramName(const ::testing::TestParamInfo<RoundTripParam>& info)
{
    // The array is indexed by the enum's value.
    const char* const types[] = {"Mirror", "Full", "Incremental"};
    return std::string(types[std::get<0>(info.param)]) +
           (std::get<1>(info.param) == RestoreDestination::Local ? "Local" : "Smb");
}

INSTANTIATE_TEST_SUITE_P(TypesAndDestinations, RoundTripTest,
                         ::testing::Combine(::testing::Values(btSync, btFull, btInc),
                                            ::testing::Values(RestoreDestination::Local,
                                                              RestoreDestination::Smb)),
                         paramName);

} // namespace
