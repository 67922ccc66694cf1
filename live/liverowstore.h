// The rows of the live table, kept compactly and within a bound.
//
// A logger left running writes rows for days; the table keeps the newest
// Capacity() of them (100,000 unless set otherwise) and forgets the oldest.
// The logger's text is 8-bit, so every cell is kept as one byte a character
// (the Latin-1 form of its text) and ended by a zero byte, which a received
// line never holds (LiveTextFromBytes drops them). Rows are packed one after
// another into blocks of a fixed size; dropping old rows frees whole blocks,
// so the memory of a long run stays flat and is reused block by block.
//
// Indexes count from the oldest row kept (0) to the newest (Size() - 1).
// Not thread-safe: one thread owns a store.
#pragma once

#include "liverows.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace corvina {

class CLiveRowStore {
public:
    static constexpr qsizetype kDefaultCapacity = 100000;

    explicit CLiveRowStore(qsizetype capacity = kDefaultCapacity);

    qsizetype Capacity() const { return m_nCapacity; }
    // Sets the bound (at least 1) and drops the oldest rows beyond it at once;
    // returns how many were dropped.
    qsizetype SetCapacity(qsizetype capacity);

    qsizetype Size() const { return m_nSize; }
    bool IsEmpty() const { return m_nSize == 0; }

    // Appends a row as the newest: Date, Time and at most maxValues of its
    // values. Does not drop anything: a caller that appends a batch drops the
    // overflow before or after it with DropOldest.
    void Append(const LiveRow& row, int maxValues);
    // Forgets the n oldest rows (all of them when n >= Size()).
    void DropOldest(qsizetype n);
    void Clear();

    // The number of cells row index holds (2 + the values it was given).
    int CellCount(qsizetype index) const;
    // The text of a cell: column 0 is the date, 1 the time, 2 the first
    // value. Empty for a cell the row does not hold or an index out of range.
    QString Cell(qsizetype index, int column) const;
    // Every cell of a row, padded with empty cells to columns.
    QStringList RowCells(qsizetype index, int columns) const;

    // Bytes held for the rows (blocks and their row tables).
    qsizetype MemoryBytes() const;

private:
    // Rows packed into a fixed-size block of bytes. A row longer than a block
    // (never from a logger: a line holds at most kLiveLineMaxChars) gets a
    // block of its own size.
    struct Block {
        std::unique_ptr<char[]> bytes;
        qsizetype capacity = 0;
        qsizetype used = 0;
        qint64 firstRow = 0;             // the number of its first row
        std::vector<uint32_t> rowStarts; // where each of its rows starts
    };
    static constexpr qsizetype kBlockBytes = 1 << 20;

    // The block and the start and end of a row's bytes; false out of range.
    bool Locate(qsizetype index, const char** begin, const char** end) const;

    qsizetype m_nCapacity;
    std::deque<Block> m_blocks;
    qint64 m_nFirstRow = 0; // the number of the oldest row kept
    qint64 m_nNextRow = 0;  // the number the next appended row gets
    qsizetype m_nSize = 0;
};

} // namespace corvina
