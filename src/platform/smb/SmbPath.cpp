/*
 * Splits the three accepted network path forms into host, optional port, share and the rest. From
 * those parts it builds the program's "//host[:port]/share/rest" form, a percent-encoded
 * libsmbclient URL, or a key shared by all paths on one share. NormaliseSmbPath goes through
 * ParseSmbPath and toPath, so a path it rewrites comes out with forward slashes, no empty segments
 * and a port only when it is nonzero.
 */
#include "platform/smb/SmbPath.h"

#include <QStringList>

bool IsSmbPath(const QString& path)
{
    return path.startsWith(QStringLiteral("//")) || path.startsWith(QStringLiteral("\\\\")) ||
           path.startsWith(QStringLiteral("smb://"), Qt::CaseInsensitive);
}

TSmbPath ParseSmbPath(const QString& path)
{
    TSmbPath result;
    if (!IsSmbPath(path))
        return result;
    QString body = path;
    if (body.startsWith(QStringLiteral("smb://"), Qt::CaseInsensitive))
        body = body.mid(6);
    // Backslashes become slashes before the split, so "\\srv\share\a" and "//srv/share/a" give the
    // same parts. SkipEmptyParts drops the leading empty parts and any doubled separators.
    body.replace('\\', '/');
    const QStringList parts = body.split('/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return result;
    QString host = parts[0];
    const qsizetype colon = host.lastIndexOf(':');
    // A bracketed address without a port, such as "[::1]", is kept whole. "srv:445" gives port
    // 445, and "[::1]:445" also splits at its last colon. A bad port such as "srv:0" or "srv:x"
    // returns the empty result.
    if (colon > 0 && !host.endsWith(']')) {
        bool ok = false;
        const int port = host.mid(colon + 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return result;
        result.port = port;
        host.truncate(colon);
    }
    result.host = host;
    if (parts.size() > 1)
        result.share = parts[1];
    if (parts.size() > 2)
        result.rest = parts.mid(2).join('/');
    return result;
}

QString NormaliseSmbPath(const QString& path)
{
    if (!IsSmbPath(path))
        return path;
    const TSmbPath parsed = ParseSmbPath(path);
    // A bare "//" with no host comes back unchanged.
    if (parsed.host.isEmpty())
        return path;
    QString normal = parsed.toPath();
    // A trailing separator is kept: callers join names to it.
    if ((path.endsWith('/') || path.endsWith('\\')) && !normal.endsWith('/'))
        normal += '/';
    return normal;
}

QString TSmbPath::toPath() const
{
    QString path = QStringLiteral("//") + host;
    if (port != 0)
        path += ':' + QString::number(port);
    if (!share.isEmpty())
        path += '/' + share;
    if (!rest.isEmpty())
        path += '/' + rest;
    return path;
}

QByteArray TSmbPath::toUrl() const
{
    // libsmbclient decodes %XX in every part, and "?" starts its options.
    static const QByteArray keep = "/!$&'()*+,;=:@-._~ ";
    // The host goes in unencoded. Share and rest escape everything outside `keep`, so "/" in rest
    // stays a separator while "%" and "?" are escaped.
    QByteArray url = "smb://" + host.toUtf8();
    if (port != 0)
        url += ':' + QByteArray::number(port);
    if (!share.isEmpty())
        url += '/' + share.toUtf8().toPercentEncoding(keep);
    if (!rest.isEmpty())
        url += '/' + rest.toUtf8().toPercentEncoding(keep);
    return url;
}

QString TSmbPath::shareKey() const
{
    // Host and share are lowercased, so "//Srv/Data" and "//srv/data" get the same key. The port
    // is part of the key, so "//srv:445/data" and "//srv/data" get different keys.
    return QStringLiteral("smb:") + host.toLower() + ':' + QString::number(port) + '/' + share.toLower();
}
