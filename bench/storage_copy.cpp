// Whole-run comparison of the storage copy routine: one 1 GiB file and 20,000 files of 1-64 KiB,
// local -> local against `cp` and local -> SMB against `smbclient` put, all in one run on the same
// data, printing the times and the ratios (ours / theirs; below 1 is faster).
//   bench_storage_copy [--big-mib N] [--files N] [--runs N] [--work DIR]
// The SMB half needs root (it starts its own smbd on 127.0.0.1) and is skipped otherwise.
// The fixture's default folder; this program passes its own.
#define ZORVAN_TEST_WORK_DIR "/tmp"
#include "platform/fs/CopyFile.h"
#include "platform/fs/FileSystemLocal.h"
#include "storage/uNetworkFuncs.h"

// The test suite's smbd fixture, compiled into this program (benchmarks link only the core library).
#include "../tests/support/SmbServer.cpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace {

struct TFileList
{
    QStringList folders; // relative, parents first
    QStringList files;   // relative
    qint64 bytes = 0;
};

// Writes `size` bytes in blocks of 1 MiB, for example 1536 KiB as 1024 KiB and then 512 KiB. The
// whole block is refilled with random words on each pass even when only `n` bytes of it are
// written, so the generator always advances by a full block. An open failure ends the program
// through qFatal.
void writeRandomFile(const QString& path, qint64 size, QRandomGenerator& generator)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 left = size;
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, block.size());
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block.constData(), n);
        left -= n;
    }
}

// Puts 500 files in each folder: i / 500 gives d000 for files 0-499 and d001 for 500-999, so
// 20,000 files fill d000 to d039. Because i only grows, a folder name changes once per group, and
// comparing with the last entry is enough to add and create each folder once.
TFileList makeSmallFiles(const QString& root, int count, QRandomGenerator& generator)
{
    TFileList list;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("d%1").arg(i / 500, 3, 10, QChar('0'));
        if (list.folders.isEmpty() || list.folders.last() != folder) {
            list.folders.append(folder);
            QDir().mkpath(root + '/' + folder);
        }
        const QString file = folder + QStringLiteral("/f%1.bin").arg(i, 5, 10, QChar('0'));
        // bounded(64512 + 1) yields 0 to 64512, so sizes run from 1024 to 65536 bytes, which is 1
        // to 64 KiB inclusive.
        const qint64 size = 1024 + qint64(generator.bounded(64 * 1024 - 1024 + 1));
        writeRandomFile(root + '/' + file, size, generator);
        list.files.append(file);
        list.bytes += size;
    }
    return list;
}

// `prepare` runs before the timer starts, so clearing and syncing the target are not counted. A
// failed copy ends the program instead of producing a time, and nanoseconds are turned into
// seconds.
double timed(const std::function<void()>& prepare, const std::function<bool()>& work)
{
    prepare();
    QElapsedTimer timer;
    timer.start();
    if (!work())
        qFatal("a copy failed");
    return timer.nsecsElapsed() / 1e9;
}

// Best of `runs` timings in seconds for both sides, run alternately so that both meet the same load;
// `prepare` runs untimed before each.
std::pair<double, double> bestOfBoth(int runs, const std::function<void()>& prepare,
                                     const std::function<bool()>& ours, const std::function<bool()>& theirs)
{
    // Starting at 1e30 lets the first run always replace the value. With `--runs 0` both stay at
    // 1e30 and the ratio comes out as 1.
    double bestOurs = 1e30, bestTheirs = 1e30;
    for (int run = 0; run < runs; ++run) {
        bestOurs = std::min(bestOurs, timed(prepare, ours));
        bestTheirs = std::min(bestTheirs, timed(prepare, theirs));
    }
    return {bestOurs, bestTheirs};
}

// Merging the channels lets a failure print everything the program wrote. waitForFinished(-1)
// waits with no time limit and returns false for a program that never started. A nonzero exit code
// also counts as failure.
bool runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAll().constData());
        return false;
    }
    return true;
}

// Creates the target root, then each folder in list order, then copies each file from the local
// file system. It returns false at the first nonzero folder result or failed copy, leaving the
// rest uncopied.
bool copyTree(TFileSystem& targetFs, const QString& source, const QString& target, const TFileList& list)
{
    TLocalFileSystem& localFs = TLocalFileSystem::instance();
    if (targetFs.makePath(target) != 0)
        return false;
    for (const QString& folder : list.folders)
        if (targetFs.makeFolder(target + '/' + folder) != 0)
            return false;
    for (const QString& file : list.files)
        if (!CopyFileWithProgress(localFs, source + '/' + file, targetFs, target + '/' + file, {}).ok())
            return false;
    return true;
}

void printRow(const char* what, double ours, double theirs, const char* theirName, qint64 bytes)
{
    // MiB/s is bytes / seconds / 1048576, so 1 GiB in 2 s prints 512.0. A ratio of 0.800 means
    // ours took 80% of their time.
    std::printf("%-34s ours %8.3f s (%7.1f MiB/s)   %-9s %8.3f s (%7.1f MiB/s)   ratio %.3f\n", what, ours,
                bytes / ours / 1048576.0, theirName, theirs, bytes / theirs / 1048576.0, ours / theirs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // results appear as they come, also into a file
    int bigMiB = 1024, fileCount = 20000, runs = 3;
    QString work = QDir::tempPath() + QStringLiteral("/zorvan-bench-storage");
    const QStringList args = app.arguments();
    // Options are read in pairs with i stepping by 2. An unknown flag also swallows the value
    // after it, a lone flag at the end is ignored, and toInt turns a non-number into 0.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--big-mib"))
            bigMiB = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--files"))
            fileCount = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--work"))
            work = args[i + 1];
    }
    // Removes anything an earlier run left in the work folder before the data is generated.
    QDir(work).removeRecursively();
    const QString source = work + QStringLiteral("/source");
    QDir().mkpath(source + QStringLiteral("/small"));
    // A fixed seed makes every run generate the same file sizes and contents.
    QRandomGenerator generator(2024);
    std::printf("Generating %d MiB file and %d small files in %s ...\n", bigMiB, fileCount, qPrintable(work));
    // The count is widened to qint64 before the shift, so values above 2047 MiB do not overflow an
    // int.
    const qint64 bigBytes = qint64(bigMiB) << 20;
    writeRandomFile(source + QStringLiteral("/big.bin"), bigBytes, generator);
    const TFileList small = makeSmallFiles(source + QStringLiteral("/small"), fileCount, generator);
    // Both sides read from the page cache: warm it once.
    runProgram(QStringLiteral("cat"), {source + QStringLiteral("/big.bin")});

    TLocalFileSystem& localFs = TLocalFileSystem::instance();
    const QString target = work + QStringLiteral("/target");
    // Empties and recreates the target, then syncs so that pages written by the previous copy are
    // flushed outside the timed part.
    auto clearTarget = [&] {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        runProgram(QStringLiteral("sync"), {});
    };

    std::printf("\nlocal -> local (best of %d)\n", runs);
    const auto [oursBig, cpBig] = bestOfBoth(
        runs, clearTarget,
        [&] {
            return CopyFileWithProgress(localFs, source + "/big.bin", localFs, target + "/big.bin", {}).ok();
        },
        [&] {
            // Preserving mode and timestamps asks cp for the same metadata work, so the two sides
            // are compared on like terms.
            return runProgram(QStringLiteral("cp"), {QStringLiteral("--preserve=mode,timestamps"),
                                                     source + "/big.bin", target + "/big.bin"});
        });
    printRow("1 file", oursBig, cpBig, "cp", bigBytes);
    const auto [oursSmall, cpSmall] = bestOfBoth(
        runs, clearTarget, [&] { return copyTree(localFs, source + "/small", target + "/small", small); },
        [&] {
            return runProgram(QStringLiteral("cp"),
                              {QStringLiteral("-r"), QStringLiteral("--preserve=mode,timestamps"),
                               source + "/small", target + "/small"});
        });
    printRow(qPrintable(QStringLiteral("%1 files").arg(fileCount)), oursSmall, cpSmall, "cp", small.bytes);
    QDir(target).removeRecursively();

    if (!SmbServer::available()) {
        std::printf("\nlocal -> SMB skipped: smbd needs root and the samba package\n");
        QDir(work).removeRecursively();
        return 0;
    }
    // A failed start or connection ends the program, printing the server's or the connection's
    // error text.
    SmbServer server(work);
    if (!server.start())
        qFatal("smbd: %s", qPrintable(server.errorText()));
    TNetworkPathConnection connection;
    if (!connection.Connect(server.shareUrl(), server.user(), server.password()))
        qFatal("connect: %s", qPrintable(connection.LastError()));
    // The connection owns this file system, which is used until Disconnect near the end.
    TFileSystem& smbFs = *connection.fileSystem();
    // Empties the share's folder directly on disk, not through SMB, including hidden entries, then
    // syncs before the next timed copy.
    auto clearShare = [&] {
        QDir share(server.shareFolder());
        for (const QString& name : share.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QFileInfo(share.filePath(name)).isDir() ? QDir(share.filePath(name)).removeRecursively()
                                                    : share.remove(name);
        runProgram(QStringLiteral("sync"), {});
    };
    // These are the arguments every smbclient call shares: share, port, user%password and -c. Each
    // call appends its own command string after -c.
    const QStringList smbclient = {QStringLiteral("//127.0.0.1/share"),     QStringLiteral("-p"),
                                   QString::number(server.port()),          QStringLiteral("-U"),
                                   server.user() + '%' + server.password(), QStringLiteral("-c")};

    std::printf("\nlocal -> SMB on 127.0.0.1 (best of %d)\n", runs);
    const auto [oursSmbBig, putBig] = bestOfBoth(
        runs, clearShare,
        [&] {
            return CopyFileWithProgress(localFs, source + "/big.bin", smbFs, server.shareUrl() + "/big.bin",
                                        {})
                .ok();
        },
        [&] {
            // `lcd` into the source folder makes `put big.bin` read the local file and write it to
            // the share's root, the same place our copy writes.
            return runProgram(QStringLiteral("smbclient"),
                              smbclient + QStringList{QStringLiteral("lcd %1; put big.bin").arg(source)});
        });
    printRow("1 file", oursSmbBig, putBig, "smbclient", bigBytes);
    const auto [oursSmbSmall, putSmall] = bestOfBoth(
        runs, clearShare,
        [&] { return copyTree(smbFs, source + "/small", server.shareUrl() + "/small", small); },
        [&] {
            // `prompt OFF` keeps mput from asking about each file, and `recurse ON` makes it
            // descend into the d### folders under small.
            return runProgram(
                QStringLiteral("smbclient"),
                smbclient + QStringList{QStringLiteral("mkdir small; cd small; lcd %1/small; prompt OFF; "
                                                       "recurse ON; mput *")
                                            .arg(source)});
        });
    printRow(qPrintable(QStringLiteral("%1 files").arg(fileCount)), oursSmbSmall, putSmall, "smbclient",
             small.bytes);
    // The connection is closed before the server stops, and then the whole work folder is removed.
    connection.Disconnect(true);
    server.stop();
    QDir(work).removeRecursively();
    return 0;
}
