/*
 * Tracks which point last supplies each file of a run. Call addPoint for each point in chain
 * order; restored then counts a file once, and only when its copy comes from that final point.
 */
#include "engine/RestoreTally.h"

#include "engine/PointContents.h"

void TRestoreTally::addPoint(int point, const QStringList& fileList, const QStringList& removedFiles,
                             const QStringList& removedFolders)
{
    // Removals go first, so a file that the same point both removes and lists stays recorded with
    // this point.
    for (const QString& entry : removedFiles)
        files.erase(CleanCatalogEntry(entry));
    for (const QString& entry : removedFolders) {
        const QString clean = CleanCatalogEntry(entry);
        // A null entry is skipped, while an empty one stands for the whole output and clears every
        // file.
        if (!clean.isNull())
            removeBelow(clean);
    }
    for (const QString& entry : fileList) {
        const QString clean = CleanCatalogEntry(entry);
        if (!clean.isEmpty())
            files[clean] = TFinal{point, false};
    }
}

void TRestoreTally::removeBelow(const QString& folder)
{
    files.erase(folder);
    if (folder.isEmpty()) {
        files.clear();
        return;
    }
    // The paths below a folder follow it in sort order, up to the first that no longer starts with it.
    const QString below = folder + '/';
    auto it = files.lower_bound(below);
    while (it != files.end() && it->first.startsWith(below))
        it = files.erase(it);
}

void TRestoreTally::restored(int point, const QString& path)
{
    const auto it = files.find(path);
    // A copy from an earlier point that a later point replaces is not counted, nor is a second
    // report for the same file.
    if (it == files.end() || it->second.point != point || it->second.restored)
        return;
    it->second.restored = true;
    ++restoredFiles;
}
