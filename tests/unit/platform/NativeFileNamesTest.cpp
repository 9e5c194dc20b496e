// File names as the kernel has them, any bytes, held as valid Unicode and given back byte for byte.
#include "platform/fs/NativeFileNames.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One case: a label for the failure trace, the raw name bytes, and the string DecodeFileName must
// yield for them.
struct NameCase
{
    const char* what;
    QByteArray bytes;
    QString held;
};

// Builds the held form of bytes that cannot be read as UTF-8: byte b becomes the single character
// U+F700 + b, so 0xE9 becomes U+F7E9 and the run "\xFF\xFE" becomes two such characters.
QString escaped(std::initializer_list<uchar> bytes)
{
    QString text;
    for (const uchar byte : bytes)
        text.append(QChar(char16_t(0xF700 + byte)));
    return text;
}

TEST(NativeFileNames, EveryNameIsHeldAsUnicodeAndComesBackByteForByte)
{
    // Each malformed sequence, whether cut short, overlong, a surrogate or past U+10FFFF, is
    // escaped byte by byte rather than replaced, which is what lets EncodeFileName give the exact
    // bytes back.
    const NameCase cases[] = {
        {"plain", "report.txt", "report.txt"},
        {"UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         QString::fromUtf8("Grüße €")},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80.png", QString::fromUtf8("😀.png")},
        {"a Latin-1 byte", "caf\xE9.txt", "caf" + escaped({0xE9}) + ".txt"},
        {"bytes that never start UTF-8", "\xFF\xFE", escaped({0xFF, 0xFE})},
        {"a cut sequence", "a\xE2\x82", "a" + escaped({0xE2, 0x82})},
        {"an overlong slash", "\xC0\xAF", escaped({0xC0, 0xAF})},
        {"a surrogate", "\xED\xA0\x80", escaped({0xED, 0xA0, 0x80})},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", escaped({0xF4, 0x90, 0x80, 0x80})},
        // A real character of the escape range is escaped too, so that it cannot pass for a byte.
        {"U+F780 itself", "\xEF\x9E\x80x", escaped({0xEF, 0x9E, 0x80}) + "x"},
        {"the range's neighbour", "\xEF\x9D\xBF", QString(QChar(char16_t(0xF77F)))},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString held = DecodeFileName(c.bytes);
        EXPECT_EQ(held, c.held);
        // A round trip through UTF-8 would alter a lone surrogate, so equality shows the held
        // string is well-formed UTF-16.
        EXPECT_TRUE(QString::fromUtf8(held.toUtf8()) == held) << "not valid Unicode";
        EXPECT_EQ(EncodeFileName(held), c.bytes);
    }
}

TEST(NativeFileNames, RandomBytesComeBackExactly)
{
    // A fixed seed makes every run try the same names, so a failure can be repeated.
    QRandomGenerator random(20261213);
    for (int i = 0; i < 20000; ++i) {
        // Names of 1 to 12 bytes, each byte from 1 to 255.
        QByteArray bytes(1 + random.bounded(12), Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(1 + random.bounded(255)); // a name holds no NUL
        const QString held = DecodeFileName(bytes);
        ASSERT_EQ(EncodeFileName(held), bytes) << bytes.toHex().toStdString();
        // Decoding the re-encoded bytes must give the same string again, so holding a name never
        // drifts.
        ASSERT_EQ(DecodeFileName(EncodeFileName(held)), held);
    }
}

TEST(NativeFileNames, LinksAndCanonicalPathsUnderARawName)
{
    // The canonical form of the folder is used so the expected result of CanonicalNativePath
    // matches even if the test folder lies under a symbolic link.
    const QString folder = QDir(TestEnvironment::makeFolder("raw names")).canonicalPath();
    // "d\xE9j\xE0" is not valid UTF-8, so the path carries escaped characters and the system calls
    // below receive the raw bytes through EncodeFileName.
    const QString raw = folder + '/' + DecodeFileName("d\xE9j\xE0");
    ASSERT_EQ(::mkdir(EncodeFileName(raw).constData(), 0755), 0);
    const QString link = folder + '/' + DecodeFileName("l\xFF");
    ASSERT_EQ(::symlink(EncodeFileName(raw).constData(), EncodeFileName(link).constData()), 0);

    // A folder is reported as Other, the link itself as Link without following it, and an absent
    // path as Missing.
    EXPECT_EQ(LookAtNativeEntry(raw), TNativeEntry::Other);
    EXPECT_EQ(LookAtNativeEntry(link), TNativeEntry::Link);
    EXPECT_EQ(LookAtNativeEntry(folder + "/none"), TNativeEntry::Missing);
    // The link is resolved through its raw bytes and the target is handed back in decoded form; a
    // path that does not exist yields an empty string.
    EXPECT_EQ(CanonicalNativePath(link), raw);
    EXPECT_EQ(CanonicalNativePath(folder + "/none"), QString());
}

} // namespace
