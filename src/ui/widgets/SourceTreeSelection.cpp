/*
 * Holds a job's source list as entries, plus three sets rebuilt from those entries after each
 * change to answer check-state queries. Check folds everything at or below a path into one new
 * entry. Uncheck drops the path and its descendants, then splits each checked folder above it into
 * the on-disk contents of each level down to it. A split folder's replacement takes the folder's
 * place in the list.
 */
#include "ui/widgets/SourceTreeSelection.h"

#include "jobs/JobSettingsChecks.h"
#include "platform/fs/FolderNames.h"

#include <algorithm>

void TSourceTreeSelection::SetEntries(const QStringList& list)
{
    entries.clear();
    for (const QString& text : list)
        entries.append(TEntry{text, SourceEntryPath(text), IsFolderSourceEntry(text)});
    Rebuild();
}

QStringList TSourceTreeSelection::Entries() const
{
    QStringList list;
    list.reserve(entries.size());
    for (const TEntry& entry : entries)
        list.append(entry.text);
    return list;
}

QString TSourceTreeSelection::EntryOf(const QString& path, bool isFolder)
{
    if (!isFolder)
        return path;
    return path == QLatin1String("/") ? QStringLiteral("/*") : path + QStringLiteral("/*");
}

// An empty result means no parent, which ends every upward walk: "/home/a" gives "/home", "/home"
// gives "/", and "/" gives empty.
QString TSourceTreeSelection::ParentOf(const QString& path)
{
    if (path == QLatin1String("/"))
        return {};
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString TSourceTreeSelection::ChildPath(const QString& folder, const QString& name)
{
    // ChildPath("/", "etc") is "/etc", not "//etc".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

bool TSourceTreeSelection::IsBelow(const QString& path, const QString& folder) const
{
    if (folder == QLatin1String("/"))
        return path.size() > 1 && path.startsWith('/');
    // The character after the prefix must be '/', so "/home/ab" is not below "/home/a", and a path
    // is never below itself.
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == '/';
}

QString TSourceTreeSelection::CheckedFolderAbove(const QString& path) const
{
    // The topmost one: a list taken from a job may hold a folder and one inside it.
    QString found;
    for (QString folder = ParentOf(path); !folder.isEmpty(); folder = ParentOf(folder))
        if (checkedFolders.contains(folder))
            found = folder;
    return found;
}

Qt::CheckState TSourceTreeSelection::StateOf(const QString& path) const
{
    // A path is checked when it is an entry itself or lies inside a checked folder, and partially
    // checked when some entry lies below it.
    if (checkedPaths.contains(path) || !CheckedFolderAbove(path).isEmpty())
        return Qt::Checked;
    return foldersAboveChecked.contains(path) ? Qt::PartiallyChecked : Qt::Unchecked;
}

void TSourceTreeSelection::Check(const QString& path, bool isFolder)
{
    // A path that is already covered leaves the list unchanged. Otherwise entries at or below the
    // path are covered by the new entry, so they are removed before it is appended at the end.
    if (StateOf(path) == Qt::Checked)
        return;
    entries.removeIf([&](const TEntry& entry) { return entry.path == path || IsBelow(entry.path, path); });
    entries.append(TEntry{EntryOf(path, isFolder), path, isFolder});
    Rebuild();
}

QList<TSourceTreeSelection::TEntry> TSourceTreeSelection::ContentsExcept(const QString& folder,
                                                                         const QString& keptOut) const
{
    QList<TFolderName> names;
    ListFolderNames(folder, names);
    // Names are sorted for a stable order. Below, only folders, files and links to files become
    // entries, and the kept-out branch is skipped.
    std::sort(names.begin(), names.end(),
              [](const TFolderName& a, const TFolderName& b) { return a.name < b.name; });
    QList<TEntry> contents;
    for (const TFolderName& name : std::as_const(names)) {
        const QString path = ChildPath(folder, name.name);
        if (path == keptOut)
            continue;
        if (name.kind == TFolderName::fnFolder)
            contents.append(TEntry{EntryOf(path, true), path, true});
        else if (name.kind == TFolderName::fnFile || name.kind == TFolderName::fnLinkToFile)
            contents.append(TEntry{path, path, false});
    }
    return contents;
}

void TSourceTreeSelection::Uncheck(const QString& path)
{
    entries.removeIf([&](const TEntry& entry) { return entry.path == path || IsBelow(entry.path, path); });
    Rebuild();
    // CheckedFolderAbove is asked again after each Rebuild because a list may hold a folder and
    // another folder inside it. Each pass splits the topmost one still above the path.
    for (QString above = CheckedFolderAbove(path); !above.isEmpty(); above = CheckedFolderAbove(path)) {
        // The folder's place in the list goes to what stays checked of it, outermost level first.
        qsizetype at = 0;
        while (at < entries.size() && !(entries.at(at).isFolder && entries.at(at).path == above))
            ++at;
        entries.removeIf([&](const TEntry& entry) { return entry.isFolder && entry.path == above; });
        QStringList levels;
        for (QString folder = ParentOf(path); folder != above; folder = ParentOf(folder))
            levels.prepend(folder);
        levels.prepend(above);
        QSet<QString> kept;
        // Paths already in the list, such as a folder checked inside the split one, are not added
        // twice.
        for (const TEntry& entry : std::as_const(entries))
            kept.insert(entry.path);
        QList<TEntry> replacement;
        for (qsizetype i = 0; i < levels.size(); ++i) {
            const QString next = i + 1 < levels.size() ? levels.at(i + 1) : path;
            for (const TEntry& entry : ContentsExcept(levels.at(i), next))
                if (!kept.contains(entry.path))
                    replacement.append(entry);
        }
        entries = entries.mid(0, at) + replacement + entries.mid(at);
        Rebuild();
    }
}

void TSourceTreeSelection::Rebuild()
{
    // The three sets are derived only from entries, so every change to entries must end with a
    // call here.
    checkedPaths.clear();
    checkedFolders.clear();
    foldersAboveChecked.clear();
    for (const TEntry& entry : std::as_const(entries)) {
        checkedPaths.insert(entry.path);
        if (entry.isFolder)
            checkedFolders.insert(entry.path);
        // A folder already noted has its own ancestors noted too.
        for (QString folder = ParentOf(entry.path);
             !folder.isEmpty() && !foldersAboveChecked.contains(folder); folder = ParentOf(folder))
            foldersAboveChecked.insert(folder);
    }
}
