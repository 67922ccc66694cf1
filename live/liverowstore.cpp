/*
 * Each appended row goes into the newest block as its cells' bytes, each cell ended by a zero, and
 * gets a running number that is never reused. Dropping old rows only moves m_nFirstRow forward and
 * frees front blocks whose rows are all gone. Locate turns an index into that running number,
 * finds its block by binary search on firstRow, and bounds the row's bytes by the next row's start
 * or the block's used end. CellCount, Cell and RowCells walk those bytes from one zero to the
 * next.
 */
#include "liverowstore.h"

#include <algorithm>
#include <cstring>

namespace corvina {

CLiveRowStore::CLiveRowStore(qsizetype capacity) : m_nCapacity(qMax<qsizetype>(1, capacity)) {}

qsizetype CLiveRowStore::SetCapacity(qsizetype capacity) {
    m_nCapacity = qMax<qsizetype>(1, capacity);
    // Counted after the bound is clamped: 120 rows under a new capacity of 100 drop 20, and a
    // larger capacity drops none.
    const qsizetype over = qMax<qsizetype>(0, m_nSize - m_nCapacity);
    DropOldest(over);
    return over;
}

void CLiveRowStore::Append(const LiveRow& row, int maxValues) {
    const qsizetype values = qMin<qsizetype>(row.Values.size(), qMax(maxValues, 0));
    // One byte a character plus a zero a cell: "12.03.2019", "10:15:00" and "21.4" need 10 + 8 + 2
    // + 4 + 1 = 25 bytes.
    qsizetype need = row.Date.size() + row.Time.size() + 2;
    for (qsizetype k = 0; k < values; ++k)
        need += row.Values[k].size() + 1;

    // A row that does not fit opens a new block instead of growing the old one, so the old block's
    // unused tail stays empty.
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < need) {
        Block block;
        block.capacity = qMax(kBlockBytes, need);
        block.bytes = std::make_unique<char[]>(block.capacity);
        // Numbered from the running count, so Locate can map a row's number to its block after
        // older blocks are gone.
        block.firstRow = m_nNextRow;
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    block.rowStarts.push_back(static_cast<uint32_t>(block.used));
    char* out = block.bytes.get() + block.used;
    const auto put = [&out](const QString& text) {
        // The cells come from 8-bit text: each character is one byte.
        for (QChar c : text)
            *out++ = static_cast<char>(c.unicode() & 0xff);
        *out++ = '\0';
    };
    put(row.Date);
    put(row.Time);
    for (qsizetype k = 0; k < values; ++k)
        put(row.Values[k]);
    block.used = out - block.bytes.get();
    ++m_nNextRow;
    ++m_nSize;
}

void CLiveRowStore::DropOldest(qsizetype n) {
    // Negative n drops nothing.
    n = qBound<qsizetype>(0, n, m_nSize);
    m_nFirstRow += n;
    m_nSize -= n;
    // A block goes once every row of it is gone.
    while (!m_blocks.empty()) {
        const Block& front = m_blocks.front();
        // One past the block's last row: a block from row 0 with 3 rows goes once m_nFirstRow
        // reaches 3.
        const qint64 end = front.firstRow + static_cast<qint64>(front.rowStarts.size());
        if (end > m_nFirstRow)
            break;
        m_blocks.pop_front();
    }
}

void CLiveRowStore::Clear() {
    m_blocks.clear();
    // The numbering goes on after a clear, so later blocks still sort by firstRow.
    m_nFirstRow = m_nNextRow;
    m_nSize = 0;
}

bool CLiveRowStore::Locate(qsizetype index, const char** begin, const char** end) const {
    if (index < 0 || index >= m_nSize)
        return false;
    const qint64 number = m_nFirstRow + index;
    // The last block whose first row is not after this one.
    auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), number,
                               [](qint64 n, const Block& b) { return n < b.firstRow; });
    const Block& block = *std::prev(it);
    // The row's position inside its block, which indexes rowStarts.
    const auto local = static_cast<size_t>(number - block.firstRow);
    *begin = block.bytes.get() + block.rowStarts[local];
    *end = block.bytes.get() +
           (local + 1 < block.rowStarts.size() ? block.rowStarts[local + 1] : block.used);
    return true;
}

int CLiveRowStore::CellCount(qsizetype index) const {
    const char* p = nullptr;
    const char* end = nullptr;
    if (!Locate(index, &p, &end))
        return 0;
    // Every cell ends with a zero, so the zeros count the cells.
    return static_cast<int>(std::count(p, end, '\0'));
}

QString CLiveRowStore::Cell(qsizetype index, int column) const {
    const char* p = nullptr;
    const char* end = nullptr;
    if (column < 0 || !Locate(index, &p, &end))
        return {};
    // Steps over one zero per earlier column; a column past the row's last cell gives an empty
    // string.
    for (int c = 0; c < column; ++c) {
        const void* zero = std::memchr(p, '\0', static_cast<size_t>(end - p));
        if (!zero)
            return {};
        p = static_cast<const char*>(zero) + 1;
        if (p >= end)
            return {};
    }
    // The cell's own zero lies inside the row, so strlen stops there.
    return QString::fromLatin1(p, static_cast<qsizetype>(std::strlen(p)));
}

QStringList CLiveRowStore::RowCells(qsizetype index, int columns) const {
    QStringList cells;
    cells.reserve(columns);
    const char* p = nullptr;
    const char* end = nullptr;
    const bool found = Locate(index, &p, &end);
    for (int c = 0; c < columns; ++c) {
        // Once p reaches the row's end, or the index is out of range, the rest is padded with
        // empty cells.
        if (found && p < end) {
            const auto n = static_cast<qsizetype>(std::strlen(p));
            cells << QString::fromLatin1(p, n);
            p += n + 1;
        } else {
            cells << QString();
        }
    }
    return cells;
}

qsizetype CLiveRowStore::MemoryBytes() const {
    qsizetype bytes = 0;
    for (const Block& b : m_blocks)
        bytes += b.capacity + static_cast<qsizetype>(b.rowStarts.capacity() * sizeof(uint32_t));
    return bytes;
}

} // namespace corvina
