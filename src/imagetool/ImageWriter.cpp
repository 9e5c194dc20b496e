/*
 * Writes an image: a header, then one zstd frame per chunk holding its runs of non-zero blocks as
 * DATA records, then a final frame with an END record and the SHA-256 of the whole volume. The
 * caller fills a buffer from NextBuffer and calls Submit, or calls SubmitHole for an all-zero
 * range, with offsets in order. Chunks are hashed in submission order and compressed inline or by
 * worker threads, and a ring of at least three slots carries them to WriteFinished, which writes
 * frames in submission order. The mutex guards the queue, the done flags, hashed and stopping.
 */
#include "imagetool/ImageWriter.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/FileSystemLocal.h"

#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using ImageFormat::kBlockSize;
using ImageFormat::kChunkSize;
using ImageFormat::kRecordHeaderSize;

// One chunk in flight: its input buffer, its compressed frame and the results Process leaves for
// WriteFinished.
struct TImageWriter::TSlot
{
    // Room for one record header in front of the chunk, so that a chunk without zero blocks packs
    // into a single record without moving.
    std::vector<char> buffer = std::vector<char>(kRecordHeaderSize + kChunkSize);
    // Sized to zstd's worst-case output for a fully packed chunk, so compressing into it never
    // runs out of room.
    std::vector<char> frame = std::vector<char>(ZSTD_compressBound(kRecordHeaderSize + kChunkSize));
    // Submission index; Process hashes the slot only when hashed equals it, which keeps the hash
    // in volume order.
    quint64 sequence = 0;
    quint64 offset = 0;
    std::size_t length = 0;
    bool hole = false;
    // 0 means nothing to write, either for a hole or for a chunk of only zero blocks.
    std::size_t frameSize = 0;
    // Bytes of non-zero data in this chunk, summed into the total carried by the END record.
    quint64 dataBytes = 0;
    // Set under the mutex by a worker after Process returns; WriteFinished waits on it.
    bool done = false;
    QString error;
};

namespace {
// Each frame carries zstd's content checksum, so damage is detected when the frame is decoded.
ZSTD_CCtx* newCompressor(int level)
{
    ZSTD_CCtx* context = ZSTD_createCCtx();
    if (context) {
        ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
        ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    }
    return context;
}
} // namespace

TImageWriter::TImageWriter() = default;

TImageWriter::~TImageWriter()
{
    Close();
}

bool TImageWriter::Open(const QString& path, quint64 size, int workerCount, int compressionLevel,
                        TFileSystem* target)
{
    filePath = path;
    volumeSize = size;
    level = compressionLevel;
    fileSystem = target ? target : &TLocalFileSystem::instance();
    TOpenOptions options;
    options.exclusive = true;
    options.mode = 0600;
    // created is set only once the open succeeds, so Abort removes nothing this writer did not
    // open.
    if (const int error = fileSystem->openWrite(path, file, options))
        return Fail(error, QStringLiteral("cannot create the file"));
    created = true;
    hash = std::make_unique<TSha256>();
    hashed = 0;
    // Example: 4 workers give 6 slots; 0 workers, meaning inline compression, give 3.
    const int slotCount = std::max(workerCount, 1) + 2;
    for (int i = 0; i < slotCount; ++i)
        slots.push_back(std::make_unique<TSlot>());
    // With no workers, Queue compresses on the caller's thread with this single context.
    if (workerCount == 0)
        inlineContext = newCompressor(level);
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back([this] { WorkerLoop(); });
    ImageFormat::TImageHeader header;
    header.VolumeSize = size;
    const QByteArray bytes = ImageFormat::EncodeHeader(header);
    // The header is written on the caller's thread before any frame.
    return WriteOut(bytes.constData(), std::size_t(bytes.size()));
}

char* TImageWriter::NextBuffer()
{
    TSlot* slot = AcquireSlot();
    if (!slot)
        return nullptr;
    // Marks that the caller holds this slot's buffer: Submit must come next, and SubmitHole
    // refuses meanwhile.
    bufferOut = true;
    // The caller writes the chunk after the room kept for one record header.
    return slot->buffer.data() + kRecordHeaderSize;
}

TImageWriter::TSlot* TImageWriter::AcquireSlot()
{
    if (failed || !file)
        return nullptr;
    // The slot of this chunk was last used `slots.size()` chunks ago: its frame must be written first.
    while (submitted - written >= slots.size())
        if (!WriteFinished(true))
            return nullptr;
    // Then writes any further frames already finished, without waiting.
    if (!WriteFinished(false))
        return nullptr;
    // The same index Submit uses, since nothing is submitted between the two calls.
    return slots[submitted % slots.size()].get();
}

bool TImageWriter::Submit(quint64 offset, std::size_t length)
{
    // Fails unless NextBuffer handed out a buffer; the slot is found again from submitted.
    if (failed || !bufferOut)
        return false;
    bufferOut = false;
    return Queue(*slots[submitted % slots.size()], offset, length, false);
}

bool TImageWriter::SubmitHole(quint64 offset, std::size_t length)
{
    // Refused while a buffer is out, since AcquireSlot would return the very slot the caller is
    // still filling.
    if (bufferOut)
        return false;
    TSlot* slot = AcquireSlot();
    return slot && Queue(*slot, offset, length, true);
}

bool TImageWriter::Queue(TSlot& slot, quint64 offset, std::size_t length, bool hole)
{
    // Chunks must be contiguous from 0: each offset equals the previous end, no chunk exceeds
    // kChunkSize and none passes the volume end; e.g. after a chunk at 0 of length 4096 the next
    // must start at 4096. nextOffset does not move on failure.
    if (offset != nextOffset || length > kChunkSize || offset + length > volumeSize)
        return Fail(EINVAL, QStringLiteral("chunk out of order"));
    nextOffset = offset + length;
    slot.sequence = submitted;
    slot.offset = offset;
    slot.length = length;
    slot.hole = hole;
    slot.done = false;
    ++submitted;
    // In inline mode the chunk is processed and its frame written at once, so written catches up
    // with submitted before Queue returns unless writing fails.
    if (workers.empty()) {
        Process(slot, inlineContext);
        return WriteFinished(false);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(&slot);
    }
    jobQueued.notify_one();
    return true;
}

bool TImageWriter::Finish()
{
    // The coverage error is recorded, yet every submitted chunk is still waited for before false
    // is returned.
    if (!failed && nextOffset != volumeSize)
        Fail(EINVAL, QStringLiteral("the chunks do not cover the volume"));
    while (written < submitted)
        if (!WriteFinished(true))
            return false;
    if (failed)
        return false;
    // Workers are stopped only once every frame is written, as they hash and compress queued
    // chunks until then.
    StopWorkers();
    // The hash is complete here because every chunk was hashed in order before its frame could be
    // written.
    sha256 = hash->Result();
    // The END record and the digest make the last frame.
    std::vector<char> record(kRecordHeaderSize + std::size_t(sha256.size()));
    // The END record carries the volume size and the total of non-zero bytes, followed directly by
    // the digest.
    ImageFormat::EncodeRecordHeader({ImageFormat::kEndTag, volumeSize, dataBytes}, record.data());
    std::memcpy(record.data() + kRecordHeaderSize, sha256.constData(), std::size_t(sha256.size()));
    ZSTD_CCtx* context = newCompressor(level);
    std::vector<char> frame(ZSTD_compressBound(record.size()));
    const std::size_t frameSize =
        context ? ZSTD_compress2(context, frame.data(), frame.size(), record.data(), record.size())
                : std::size_t(-1);
    ZSTD_freeCCtx(context);
    if (!context || ZSTD_isError(frameSize))
        return Fail(EIO, QStringLiteral("compression failed"));
    if (!WriteOut(frame.data(), frameSize))
        return false;
    // A share flushes on close; a local file is synced first.
    if (file->descriptor() >= 0 && ::fsync(file->descriptor()) != 0)
        return Fail(errno, QStringLiteral("cannot flush the file"));
    // The handle is moved out first, so file is null whatever close returns and Close does not
    // close it again.
    const std::unique_ptr<TFileHandle> closing = std::move(file);
    if (const int error = closing->close())
        return Fail(error, QStringLiteral("cannot close the file"));
    // finished keeps Abort from removing the completed file.
    finished = true;
    Close();
    return true;
}

void TImageWriter::Abort()
{
    Close();
    // Removes the file only if this writer created it and Finish did not complete.
    if (created && !finished)
        fileSystem->removeFile(filePath);
    created = false;
}

void TImageWriter::WorkerLoop()
{
    // Each worker owns one compressor context for its whole life.
    ZSTD_CCtx* context = newCompressor(level);
    for (;;) {
        TSlot* slot = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            jobQueued.wait(lock, [this] { return stopping || !queue.empty(); });
            // stopping wins over queued work; StopWorkers also empties the queue.
            if (stopping)
                break;
            slot = queue.front();
            queue.pop_front();
        }
        Process(*slot, context);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // done is set under the mutex so the predicate wait in WriteFinished cannot miss it;
            // notify_all wakes every waiter because each waits for its own slot.
            slot->done = true;
        }
        jobDone.notify_all();
    }
    ZSTD_freeCCtx(context);
}

// Hashes the chunk in its turn, then packs its runs of non-zero blocks into DATA records in place
// (each dropped zero block leaves more room than a record header takes) and compresses them into one
// frame.
void TImageWriter::Process(TSlot& slot, void* context)
{
    char* const base = slot.buffer.data();
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits until every earlier chunk has been hashed; when stopping releases the wait the
        // slot is left unhashed and uncompressed.
        hashTurn.wait(lock, [&] { return hashed == slot.sequence || stopping; });
        if (stopping)
            return;
    }
    if (slot.hole)
        hash->AddZeros(slot.length);
    else
        hash->Add(base + kRecordHeaderSize, slot.length);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++hashed;
    }
    // notify_all because each waiting Process waits for its own sequence number.
    hashTurn.notify_all();
    // Reset only after hashing and before the early return for holes, so a reused slot never
    // carries an old frame or error.
    slot.frameSize = 0;
    slot.dataBytes = 0;
    slot.error.clear();
    if (slot.hole)
        return;
    const char* const data = base + kRecordHeaderSize;
    // Write position for records from the start of the buffer; the data sits kRecordHeaderSize
    // bytes in, and memmove is needed because a record's new place can overlap its data.
    std::size_t packed = 0;
    auto addRecord = [&](std::size_t start, std::size_t end) {
        ImageFormat::EncodeRecordHeader({ImageFormat::kDataTag, slot.offset + start, end - start},
                                        base + packed);
        std::memmove(base + packed + kRecordHeaderSize, data + start, end - start);
        packed += kRecordHeaderSize + (end - start);
        slot.dataBytes += end - start;
    };
    // runStart equal to slot.length means no run is open.
    std::size_t runStart = slot.length;
    // Example with blocks Z N N Z: block 1 opens a run and block 3 closes it, giving one DATA
    // record for the bytes of blocks 1 and 2 at slot.offset plus one block.
    for (std::size_t at = 0; at < slot.length; at += kBlockSize) {
        // The last block may be shorter than kBlockSize when the length is not a multiple of it.
        const bool zero =
            ImageFormat::IsZeroBlock(data + at, std::min<std::size_t>(kBlockSize, slot.length - at));
        if (!zero && runStart == slot.length)
            runStart = at;
        if (zero && runStart != slot.length) {
            addRecord(runStart, at);
            runStart = slot.length;
        }
    }
    if (runStart != slot.length)
        addRecord(runStart, slot.length);
    // A chunk of only zero blocks gives no frame, like a hole, but has already been hashed.
    if (packed == 0)
        return;
    auto* compressor = static_cast<ZSTD_CCtx*>(context);
    const std::size_t size =
        compressor ? ZSTD_compress2(compressor, slot.frame.data(), slot.frame.size(), base, packed)
                   : std::size_t(-1);
    // Errors stay in the slot; WriteFinished turns them into a failure when the slot's turn to be
    // written comes.
    if (!compressor || ZSTD_isError(size))
        slot.error =
            compressor ? QString::fromUtf8(ZSTD_getErrorName(size)) : QStringLiteral("no compressor");
    else
        slot.frameSize = size;
}

bool TImageWriter::WriteFinished(bool wait)
{
    // Writes finished slots strictly in submission order and stops at the first one not yet done,
    // unless wait is set.
    while (written < submitted) {
        TSlot& slot = *slots[written % slots.size()];
        if (!workers.empty()) {
            std::unique_lock<std::mutex> lock(mutex);
            if (wait)
                jobDone.wait(lock, [&slot] { return slot.done; });
            else if (!slot.done)
                return true;
        }
        // Only the first slot is waited for; later ones are written only if already done.
        wait = false;
        if (!slot.error.isEmpty())
            return Fail(EIO, QStringLiteral("compression failed"), slot.error);
        if (slot.frameSize > 0 && !WriteOut(slot.frame.data(), slot.frameSize))
            return false;
        dataBytes += slot.dataBytes;
        ++written;
    }
    return true;
}

bool TImageWriter::WriteOut(const char* data, std::size_t size)
{
    while (size > 0) {
        const qint64 count = file->write(data, qint64(size));
        if (count < 0)
            return Fail(int(-count), QStringLiteral("cannot write the file"));
        data += count;
        size -= std::size_t(count);
        // storedBytes counts every byte written, the header included.
        storedBytes += quint64(count);
    }
    return true;
}

bool TImageWriter::Fail(int error, const QString& what, const QString& detail)
{
    // failed is sticky: AcquireSlot, Submit and Finish refuse to go on once it is set.
    failed = true;
    lastErrno = error;
    lastError = what + QStringLiteral(": ") +
                (detail.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : detail);
    return false;
}

void TImageWriter::StopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // stopping and an empty queue make workers exit; hashTurn is woken too, so a Process
        // waiting for its hash turn returns.
        stopping = true;
        queue.clear();
    }
    jobQueued.notify_all();
    hashTurn.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
}

void TImageWriter::Close()
{
    // Runs from Finish, Abort and the destructor; after the first run workers and slots are empty
    // and inlineContext is null. Slots are cleared only after the workers have joined, since
    // workers hold pointers into them.
    StopWorkers();
    ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(inlineContext));
    inlineContext = nullptr;
    slots.clear();
    file.reset();
}
