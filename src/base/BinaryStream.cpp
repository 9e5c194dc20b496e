/*
 * Writes primitive fields little-endian into a growing buffer, and reads them back through take,
 * which checks every read against what is left and throws TBinaryReadError past the end. The
 * layout is the same on every host. Strings are an Int32 count of UTF-16 units followed by the
 * units, and lists are a count followed by strings.
 */
#include "base/BinaryStream.h"

#include <QSysInfo>
#include <QtEndian>

#include <bit>
#include <cstring>

void TBinaryWriter::writeInt32(qint32 value)
{
    const qint32 le = qToLittleEndian(value);
    buffer.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void TBinaryWriter::writeInt64(qint64 value)
{
    const qint64 le = qToLittleEndian(value);
    buffer.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void TBinaryWriter::writeByte(quint8 value)
{
    buffer.append(char(value));
}

void TBinaryWriter::writeDouble(double value)
{
    // The double goes out as its 64-bit pattern, so it reads back bit for bit.
    writeInt64(std::bit_cast<qint64>(value));
}

void TBinaryWriter::writeString(const QString& value)
{
    // The count is in UTF-16 units: "ab" becomes 02 00 00 00 61 00 62 00, eight bytes.
    writeInt32(qint32(value.size()));
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // QString holds UTF-16 in the machine's order: on little-endian machines the units go out whole.
        buffer.append(reinterpret_cast<const char*>(value.utf16()), value.size() * 2);
    } else {
        for (const QChar unit : value) {
            const quint16 le = qToLittleEndian(unit.unicode());
            buffer.append(reinterpret_cast<const char*>(&le), sizeof le);
        }
    }
}

void TBinaryWriter::writeStringList(const QStringList& values)
{
    writeInt32(qint32(values.size()));
    for (const QString& value : values)
        writeString(value);
}

const char* TBinaryReader::take(qsizetype count)
{
    // A negative count or one beyond the end throws and leaves the position unchanged.
    if (count < 0 || count > remaining())
        throw TBinaryReadError("read past the end of the content");
    const char* at = buffer.constData() + pos;
    pos += count;
    return at;
}

qint32 TBinaryReader::readInt32()
{
    // take returns a pointer into the buffer, and qFromLittleEndian reads it without needing
    // alignment.
    return qFromLittleEndian<qint32>(take(4));
}

qint64 TBinaryReader::readInt64()
{
    return qFromLittleEndian<qint64>(take(8));
}

quint8 TBinaryReader::readByte()
{
    return quint8(*take(1));
}

double TBinaryReader::readDouble()
{
    return std::bit_cast<double>(readInt64());
}

QString TBinaryReader::readString()
{
    QString value;
    readString(value);
    return value;
}

void TBinaryReader::readString(QString& value)
{
    const qint32 count = readInt32();
    // A count of 0 or less consumes only its own four bytes.
    if (count <= 0) {
        value.resize(0);
        return;
    }
    // Checked against what is left before anything is allocated: a hostile count cannot exhaust memory.
    const char* units = take(qsizetype(count) * 2);
    value.resize(count);
    QChar* out = value.data();
    for (qint32 i = 0; i < count; ++i)
        out[i] = QChar(qFromLittleEndian<quint16>(units + 2 * i));
}

qint32 TBinaryReader::readStringCount()
{
    const qint32 count = readInt32();
    if (count <= 0)
        return 0;
    // Each string takes at least four bytes: a count beyond that is a damaged file.
    if (qsizetype(count) > remaining() / 4)
        throw TBinaryReadError("string list longer than the content");
    return count;
}

QStringList TBinaryReader::readStringList()
{
    const qint32 count = readStringCount();
    QStringList values;
    values.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        values.append(readString());
    return values;
}
