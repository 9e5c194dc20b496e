/*
 * Stores a table of path, size and digest as a catalog. The first entry is the kind line, and each
 * later line is "size TAB digest-hex TAB path". EncodeChecksums and DecodeChecksums work on whole
 * byte arrays. TChecksumFileWriter buffers entries and writes them out in pieces, and
 * TChecksumFileReader reads the file in chunks of chunkSize bytes. Both follow the catalog's line
 * rules and its one-line-at-a-time decoding. A line that does not parse is skipped, and it counts
 * as malformed only if it is not empty.
 */
#include "engine/ChecksumFile.h"

#include "engine/CatalogFile.h"
#include "platform/desktop/AskingUser.h"

#include <QFile>

namespace {
const QString kKind = QStringLiteral("xxh3-128 of 8 MiB chunk digests");
const QByteArray kMark("\xEF\xBB\xBF");
// The writer flushes once its buffer holds at least this many bytes (1 MiB).
constexpr qsizetype kWriteBuffer = 1 << 20;

// One entry line: false for a damaged one.
bool ParseChecksumLine(const QString& line, QString& path, TChecksumEntry& entry)
{
    // Only the first two tabs split the line, so the path may itself contain tabs. With one tab,
    // second is -1, size is never parsed and the line is rejected.
    const qsizetype first = line.indexOf('\t');
    const qsizetype second = first < 0 ? -1 : line.indexOf('\t', first + 1);
    bool sizeOk = false;
    // Reset first, so a rejected line leaves a default entry.
    entry = TChecksumEntry();
    if (second > first)
        entry.size = QStringView(line).first(first).toLongLong(&sizeOk);
    // For "5\tab\tp": first=1, second=4, size "5", hex slice sliced(2, 2)="ab", path "p". A
    // negative size or an empty path (second is the last index) is rejected.
    if (!sizeOk || entry.size < 0 || second == line.size() - 1 ||
        !TContentChecksum::fromHex(QStringView(line).sliced(first + 1, second - first - 1), entry.digest))
        return false;
    path = line.sliced(second + 1);
    return true;
}
} // namespace

QByteArray EncodeChecksumsHeader()
{
    // Just the mark, then the kind line.
    QByteArray content = EncodeCatalog({});
    AppendCatalogEntry(content, kKind);
    return content;
}

void AppendChecksumEntry(QByteArray& content, QStringView path, qint64 size, const TChecksumDigest& digest)
{
    AppendCatalogEntry(content, QString::number(size) + '\t' + TContentChecksum::toHex(digest) + '\t' +
                                    path.toString());
}

QByteArray EncodeChecksums(const TChecksumTable& table)
{
    // By path: the same entries always give the same bytes, whatever order they came in.
    QStringList paths = table.entries.keys();
    // Sorting by path makes the bytes independent of insertion order.
    paths.sort();
    QByteArray content = EncodeChecksumsHeader();
    for (const QString& path : std::as_const(paths)) {
        const TChecksumEntry& entry = *table.find(path);
        AppendChecksumEntry(content, path, entry.size, entry.digest);
    }
    return content;
}

bool DecodeChecksums(const QByteArray& content, TChecksumTable& out)
{
    // Cleared before anything else, so a rejected file leaves an empty table.
    out = TChecksumTable();
    const QStringList lines = DecodeCatalog(content);
    // Empty content, or a first line other than kKind, fails the whole file.
    if (lines.isEmpty() || lines.front() != kKind)
        return false;
    QString path;
    TChecksumEntry entry;
    // Starts at 1 to skip the kind line. Empty lines are dropped without being counted.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (ParseChecksumLine(lines[i], path, entry))
            out.entries.insert(path, entry);
        else if (!lines[i].isEmpty())
            ++out.malformedLines;
    }
    return true;
}

TChecksumFileState ReadChecksumFile(const QString& path, TChecksumTable& out)
{
    out = TChecksumTable();
    QFile file(path);
    // Existence is checked before opening, so a missing file is told apart from one that cannot be
    // opened.
    if (!file.exists())
        return TChecksumFileState::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return TChecksumFileState::Unreadable;
    return DecodeChecksums(file.readAll(), out) ? TChecksumFileState::Read : TChecksumFileState::Unreadable;
}

TChecksumFileReader::TChecksumFileReader(const QString& path, qsizetype chunkSize)
    : file(path), chunkSize(chunkSize),
      decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
{
    if (!file.exists())
        return;
    // From here on every failure leaves Unreadable; only a first line equal to kKind reaches Read.
    fileState = TChecksumFileState::Unreadable;
    if (!file.open(QIODevice::ReadOnly))
        return;
    chunk = file.read(chunkSize);
    // The mark is looked for only at the start of the first chunk.
    if (chunk.startsWith(kMark))
        position = kMark.size();
    QString kind;
    if (nextLine(kind) && kind == kKind)
        fileState = TChecksumFileState::Read;
}

// Returns entries in file order. It returns false at the end of the file, after a read error, or
// when the header was not accepted.
bool TChecksumFileReader::next(QString& path, TChecksumEntry& entry)
{
    if (fileState != TChecksumFileState::Read)
        return false;
    QString line;
    while (nextLine(line)) {
        if (ParseChecksumLine(line, path, entry))
            return true;
        if (!line.isEmpty())
            ++malformed;
    }
    return false;
}

bool TChecksumFileReader::nextLine(QString& line)
{
    // Lines end with CR LF, LF or CR, as in the catalogs; each is decoded on its own.
    for (;;) {
        // A CR that ended the previous line may have its LF at the start of the next chunk, so the
        // flag waits until data is there.
        if (skipLineFeed && position < chunk.size()) {
            if (chunk[position] == '\n')
                ++position;
            skipLineFeed = false;
        }
        qsizetype end = position;
        while (end < chunk.size() && chunk[end] != '\r' && chunk[end] != '\n')
            ++end;
        if (end < chunk.size()) {
            line = decoder.decode(QByteArrayView(chunk).sliced(position, end - position));
            position = end + 1;
            if (chunk[end] == '\r')
                skipLineFeed = true;
            return true;
        }
        // A last line without a terminator is returned once; the next call then sees position at
        // the end and returns false.
        if (fileEnded) {
            if (position >= chunk.size())
                return false;
            line = decoder.decode(QByteArrayView(chunk).sliced(position));
            position = chunk.size();
            return true;
        }
        // The rest of the chunk is the start of a line: keep it and read on.
        chunk.remove(0, position);
        position = 0;
        const QByteArray more = file.read(chunkSize);
        // An empty read is treated as the end; with a device error it ends reading as Unreadable.
        if (more.isEmpty()) {
            fileEnded = true;
            if (file.error() != QFileDevice::NoError) {
                fileState = TChecksumFileState::Unreadable;
                return false;
            }
        }
        chunk += more;
    }
}

TChecksumFileWriter::TChecksumFileWriter(const QString& path) : file(path)
{
    // If the open fails, no header is written and flushBuffer discards every entry, so commit
    // returns false.
    if (file.open(QIODevice::WriteOnly))
        buffer = EncodeChecksumsHeader();
    // Room above the threshold, because a single entry can push the buffer past it before
    // flushing.
    buffer.reserve(kWriteBuffer + 4096);
}

void TChecksumFileWriter::append(QStringView path, qint64 size, const TChecksumDigest& digest)
{
    AppendChecksumEntry(buffer, path, size, digest);
    if (buffer.size() >= kWriteBuffer)
        flushBuffer();
}

void TChecksumFileWriter::flushBuffer()
{
    if (file.isOpen())
        file.write(buffer);
    buffer.clear();
}

bool TChecksumFileWriter::commit()
{
    flushBuffer();
    // Any earlier write error shows up here as a failed commit.
    if (!file.isOpen() || !file.commit())
        return false;
    GiveToAskingUser(file.fileName());
    return true;
}
