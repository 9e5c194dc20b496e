/*
 * Stores paths back to back in one string with their start offsets, beside an open-addressing hash
 * index of entry numbers. Entries come in through assign or append, lookups go through indexOf and
 * indexOfJoined, and removeLast undoes the last append while repairing the probe chains. The index
 * is kept at most half full. Only the first entry with a given path gets a slot, and `repeated`
 * marks the later ones.
 */
#include "engine/PathList.h"

#include <QHash>

namespace {
// The smallest power of two, at least 16, that is at least twice `count`; the power of two lets
// home mask instead of divide. Example: count 20 gives 16 < 40, 32 < 40, then 64.
size_t capacityFor(qsizetype count)
{
    size_t capacity = 16;
    while (capacity < size_t(count) * 2)
        capacity *= 2;
    return capacity;
}
} // namespace

QString JoinedExactly(QStringView folder, QStringView name)
{
    QString joined;
    joined.reserve(folder.size() + name.size());
    joined.append(folder).append(name);
    return joined;
}

size_t TPathList::home(QStringView path) const
{
    // Needs a non-empty, power-of-two sized `slots`, which capacityFor guarantees.
    return qHash(path, size_t(0)) & (slots.size() - 1);
}

void TPathList::assign(const QStringList& paths)
{
    clear();
    qsizetype total = 0;
    for (const QString& path : paths)
        total += path.size();
    units.reserve(total);
    starts.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        starts.push_back(units.size());
        units.append(path);
    }
    rebuildIndex(capacityFor(size()));
}

QStringView TPathList::at(qsizetype index) const
{
    const size_t i = size_t(index);
    // The last entry has no next start, so it runs to the end of `units`.
    const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : units.size();
    return QStringView(units).sliced(starts[i], end - starts[i]);
}

QStringList TPathList::toStringList() const
{
    QStringList paths;
    paths.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        paths.append(at(i).toString());
    return paths;
}

void TPathList::rebuildIndex(size_t capacity)
{
    // Reinserting every entry in list order is what makes the first of several equal paths own the
    // slot.
    slots.assign(capacity, kEmpty);
    indexedCount = 0;
    repeated.assign(starts.size(), false);
    for (qsizetype i = 0; i < size(); ++i)
        repeated[size_t(i)] = !insertIndex(qint32(i));
}

bool TPathList::insertIndex(qint32 index)
{
    const QStringView path = at(index);
    const size_t mask = slots.size() - 1;
    // The loop ends because the table is kept at most half full, so an empty slot is always
    // reached.
    for (size_t slot = home(path);; slot = (slot + 1) & mask) {
        const qint32 held = slots[slot];
        if (held == kEmpty) {
            slots[slot] = index;
            ++indexedCount;
            return true;
        }
        if (at(held) == path)
            return false; // an earlier entry with this path keeps the slot: lookups return the first match
    }
}

void TPathList::reserve(qsizetype entries)
{
    starts.reserve(starts.size() + size_t(entries));
    // `indexedCount` counts only slot owners, so duplicate paths do not make the table grow.
    if (size_t(indexedCount + entries) * 2 > slots.size())
        rebuildIndex(capacityFor(size() + entries));
}

void TPathList::append(QStringView path)
{
    starts.push_back(units.size());
    units.append(path);
    // Example: with 32 slots and 16 owners, a 17th distinct path would need 34 > 32, so the index
    // is rebuilt at capacityFor(17) = 64.
    if (slots.empty() || size_t(indexedCount + 1) * 2 > slots.size())
        rebuildIndex(capacityFor(size()));
    else
        repeated.push_back(!insertIndex(qint32(size() - 1)));
}

qsizetype TPathList::indexOf(QStringView path) const
{
    if (slots.empty())
        return -1;
    const size_t mask = slots.size() - 1;
    for (size_t slot = home(path);; slot = (slot + 1) & mask) {
        const qint32 held = slots[slot];
        if (held == kEmpty)
            return -1;
        if (at(held) == path)
            return held;
    }
}

qsizetype TPathList::indexOfJoined(QStringView folder, QStringView name, qsizetype hint) const
{
    // The hint is taken only for a first occurrence; a repeated entry must not be returned while
    // an earlier entry has the same path.
    if (hint >= 0 && hint < size() && !repeated[size_t(hint)]) {
        const QStringView held = at(hint);
        if (held.size() == folder.size() + name.size() && held.startsWith(folder) &&
            held.sliced(folder.size()) == name)
            return hint;
    }
    // With no folder the name is the whole path, so no joined copy is built.
    if (folder.isEmpty())
        return indexOf(name);
    return indexOf(JoinedExactly(folder, name));
}

void TPathList::removeLast()
{
    if (isEmpty())
        return;
    const qint32 last = qint32(size() - 1);
    const size_t mask = slots.size() - 1;
    // A repeated last entry owns no slot: the probe then walks past the earlier owner to an empty
    // slot and the index is left as is.
    size_t hole = home(at(last));
    while (slots[hole] != kEmpty && slots[hole] != last)
        hole = (hole + 1) & mask;
    if (slots[hole] == last) {
        // Backward-shift deletion keeps every probe chain unbroken without tombstones.
        for (size_t next = (hole + 1) & mask; slots[next] != kEmpty; next = (next + 1) & mask) {
            const size_t want = home(at(slots[next]));
            // The entry at `next` may fill the hole only if its home lies outside the cyclic range
            // (hole, next]; moving it ahead of its home would make lookups miss it. The two
            // branches are that test with and without wraparound.
            const bool movable = hole <= next ? (want <= hole || want > next) : (want <= hole && want > next);
            if (movable) {
                slots[hole] = slots[next];
                hole = next;
            }
        }
        slots[hole] = kEmpty;
        --indexedCount;
    }
    units.truncate(starts.back());
    starts.pop_back();
    repeated.pop_back();
}

void TPathList::clear()
{
    units.clear();
    starts.clear();
    slots.clear();
    repeated.clear();
    indexedCount = 0;
}
