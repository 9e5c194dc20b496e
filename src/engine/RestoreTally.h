#pragma once
// The count behind a restore's closing line "Restored N of M files, K errors": the files the chosen
// point holds (each point's files, less those a later point removed), each with the point whose copy
// is its final version, and whether that copy reached the output folder.
#include <QString>
#include <QStringList>

#include <map>

class TRestoreTally
{
public:
    // Adds the point at `point` (the chain's order) with its clean relative paths: its removals first,
    // then its files, as the restore applies them.
    void addPoint(int point, const QStringList& files, const QStringList& removedFiles,
                  const QStringList& removedFolders);
    // The copy of `path` from `point` reached the output folder; ignored unless it is the file's final
    // version.
    void restored(int point, const QString& path);

    // Calls `visit` with each file of the chosen point and the point its final copy comes from.
    template <class Visit> void forEachFile(Visit visit) const
    {
        for (const auto& [path, final] : files)
            visit(path, final.point);
    }

    qsizetype total() const { return qsizetype(files.size()); }
    qsizetype restoredCount() const { return restoredFiles; }

private:
    struct TFinal
    {
        int point = 0;
        bool restored = false;
    };
    void removeBelow(const QString& folder);

    std::map<QString, TFinal> files;
    qsizetype restoredFiles = 0;
};
