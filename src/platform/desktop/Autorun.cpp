/*
 * Writes and removes the XDG autostart entry that starts the program hidden at logon. The Exec
 * value is built in two layers. quotedExecArgument quotes the program path as one Exec argument,
 * then escapedStringValue applies desktop-entry string escaping to the whole line.
 * WriteAutorunEntry first makes the autostart folder through MakePathForAskingUser, then writes
 * the entry with QSaveFile and hands it to the asking user.
 */
#include "platform/desktop/Autorun.h"

#include "platform/desktop/AskingUser.h"
#include "platform/desktop/StandardFolders.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString autostartFolder()
{
    return StandardFolders::configFolder() + QStringLiteral("/autostart");
}

// One argument of an Exec key in double quotes: a backslash before '"', '`', '$' and '\', and '%'
// doubled, since a single one starts a field code.
QString quotedExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + '"';
}

// A value as desktop entries store strings: backslashes and control characters escaped. Applied after
// the Exec quoting, so a quoted backslash is written as four.
QString escapedStringValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

QString AutorunEntryPath()
{
    return autostartFolder() + QStringLiteral("/zorvan-backup.desktop");
}

QString AutorunExecLine(const QString& program)
{
    // /opt/a$b becomes "/opt/a\$b" /hide, which is stored as "/opt/a\\$b" /hide.
    return escapedStringValue(quotedExecArgument(program) + QStringLiteral(" /hide"));
}

QString AutorunFolder()
{
    return autostartFolder();
}

TAutorunResult WriteAutorunEntry(bool on, const QString& program)
{
    const QString folder = autostartFolder();
    // Fails early with NoFolder when the folder cannot be made; any levels created go to the
    // asking user.
    if (!MakePathForAskingUser(folder))
        return TAutorunResult::NoFolder;
    const QString path = AutorunEntryPath();
    bool ok = true;
    if (on) {
        QSaveFile file(path);
        const QByteArray entry =
            QStringLiteral("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=" ZORVAN_APP_TITLE "\n"
                           "Exec=%1\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n")
                .arg(AutorunExecLine(program.isEmpty() ? StandardFolders::programPath() : program))
                .toUtf8();
        // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
        // write leaves any earlier entry untouched.
        ok = file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size() && file.commit();
        if (ok)
            GiveToAskingUser(path);
    } else if (QFile::exists(path)) {
        ok = QFile::remove(path);
    }
    return ok ? TAutorunResult::Done : TAutorunResult::WriteFailed;
}
