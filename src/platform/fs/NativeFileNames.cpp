/*
 * Converts between raw file name bytes and QString. Valid UTF-8 takes the fast path through Qt's
 * decoder; anything else, or any name whose text falls in U+F780..U+F7FF, is decoded byte by byte
 * so that EncodeFileName can give back the exact bytes. The two path helpers run their POSIX calls
 * on the encoded bytes.
 */
#include "platform/fs/NativeFileNames.h"

#include <QStringDecoder>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {
constexpr char16_t kEscapeBase = 0xF700;
constexpr char16_t kEscapeFirst = 0xF780; // the bytes 0x80..0xFF: only those can fail to be UTF-8
constexpr char16_t kEscapeLast = 0xF7FF;

bool isEscape(char16_t c)
{
    return c >= kEscapeFirst && c <= kEscapeLast;
}

bool hasEscapes(QStringView text)
{
    for (const QChar c : text) {
        if (isEscape(c.unicode()))
            return true;
    }
    return false;
}

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `at` with its code point, or 0 when there is none
// (a stray byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
int sequenceAt(QByteArrayView bytes, qsizetype at, char32_t& point)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes[at + i]); };
    const uchar lead = byte(0);
    int length = 0;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms and 0xF5..0xFF start nothing
    // valid, so they are refused here; for longer forms the overlong test comes after the bits are
    // gathered.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
        return 0;
    return length;
}

// The slow way, for names that are not plain UTF-8 or hold the escape range.
QString decodeByteByByte(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        const uchar lead = uchar(bytes[at]);
        if (lead < 0x80) {
            name.append(QChar(lead));
            ++at;
            continue;
        }
        char32_t point = 0;
        const int length = sequenceAt(bytes, at, point);
        // A well-formed sequence for a character inside the escape range is escaped byte by byte,
        // so that it cannot be taken for an escaped byte when encoded. U+F7E9, bytes EF 9F A9,
        // reads as U+F7EF U+F79F U+F7A9 and encodes back to EF 9F A9.
        if (length > 0 && !(point >= kEscapeFirst && point <= kEscapeLast)) {
            name.append(QStringView(QChar::fromUcs4(point)));
            at += length;
        } else {
            // A stray byte such as a Latin-1 0xE9 becomes U+F7E9; the continuation bytes after a
            // refused lead are each met here too.
            name.append(QChar(char16_t(kEscapeBase + lead)));
            ++at;
        }
    }
    return name;
}
} // namespace

QString DecodeFileName(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    // Either an undecodable byte or a decoded character in the escape range sends the name to the
    // slow path.
    if (!utf8.hasError() && !hasEscapes(name))
        return name;
    return decodeByteByByte(bytes);
}

QByteArray EncodeFileName(QStringView name)
{
    if (!hasEscapes(name))
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!isEscape(c))
            continue;
        // Plain text between escapes is converted in runs; each escape character becomes its
        // single byte again, its value less U+F700.
        bytes.append(name.sliced(runStart, i - runStart).toUtf8());
        bytes.append(char(c - kEscapeBase));
        runStart = i + 1;
    }
    bytes.append(name.sliced(runStart).toUtf8());
    return bytes;
}

TNativeEntry LookAtNativeEntry(const QString& path)
{
    struct stat st;
    // Any lstat failure, not only a missing entry, reads as Missing.
    if (::lstat(EncodeFileName(path).constData(), &st) != 0)
        return TNativeEntry::Missing;
    return S_ISLNK(st.st_mode) ? TNativeEntry::Link : TNativeEntry::Other;
}

QString CanonicalNativePath(const QString& path)
{
    // (Allocated by realpath: a path may be longer than PATH_MAX.)
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(EncodeFileName(path).constData(), nullptr), &std::free);
    return resolved ? DecodeFileName(resolved.get()) : QString();
}
