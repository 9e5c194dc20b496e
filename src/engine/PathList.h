#pragma once
// An ordered list of relative paths with a hash index for lookups. Paths compare exactly (Linux file
// names differ by letter case); a lookup returns the first matching entry; the list keeps the order
// in which entries were added, which is the order the catalogs are written in. The paths sit one after
// another in a single string: a run holds the previous run's list of a large tree all the time, and a
// string object per path would cost it about half as much again.
#include <QString>
#include <QStringList>

#include <vector>

// `folder` + `name` in a string of exactly that size (a plain `+` leaves room to grow, which a list of
// a hundred thousand paths pays for in every entry).
QString JoinedExactly(QStringView folder, QStringView name);

class TPathList
{
public:
    TPathList() = default;
    explicit TPathList(const QStringList& paths) { assign(paths); }

    void assign(const QStringList& paths);
    void append(QStringView path);
    // Room for `entries` more entries (their paths' units grow as they come).
    void reserve(qsizetype entries);
    // Removes the last entry (and its index slot when it was the first of its kind).
    void removeLast();
    void clear();

    qsizetype indexOf(QStringView path) const;
    // The same answer for the path `folder` + `name`, trying the entry at `hint` first: a walk meets the
    // entries of the previous run mostly in their recorded order, so the hint is the next index.
    qsizetype indexOfJoined(QStringView folder, QStringView name, qsizetype hint) const;
    // False for an entry whose path an earlier entry already has.
    bool isFirstOccurrence(qsizetype index) const { return !repeated[size_t(index)]; }
    bool contains(QStringView path) const { return indexOf(path) >= 0; }
    qsizetype size() const { return qsizetype(starts.size()); }
    bool isEmpty() const { return starts.empty(); }
    // Valid until the list changes.
    QStringView at(qsizetype index) const;
    QStringList toStringList() const;

private:
    static constexpr qint32 kEmpty = -1;
    size_t home(QStringView path) const;
    // False when an earlier entry has the path (the slot stays with it).
    bool insertIndex(qint32 index);
    void rebuildIndex(size_t capacity);

    QString units;                 // every path, one after another
    std::vector<qsizetype> starts; // where each path begins in `units`; it ends where the next begins
    // Open addressing with linear probing; each slot holds an index of an entry or kEmpty.
    std::vector<qint32> slots;
    qsizetype indexedCount = 0;
    std::vector<bool> repeated;
};
