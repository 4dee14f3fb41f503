/*
 * Packs rows into blocks of bytes and reads single values back. Add appends each row to the last
 * block and notes where it starts; At jumps to that start and steps over the values before the
 * wanted column.
 */
#include "db/RowCache.h"

#include <cstring>

void TRowCache::Clear() {
    FBlocks.clear();
    FCount = 0;
}

void TRowCache::Add(const std::vector<Value> &row) {
    // True for the first row and after each full block: row 1000 opens the second one.
    if (FCount % BufferChunks == 0) {
        // The full block gives back the slack of its growth.
        if (!FBlocks.empty())
            FBlocks.back().bytes.shrink_to_fit();
        FBlocks.emplace_back().offsets.reserve(BufferChunks);
    }
    Block &block = FBlocks.back();
    block.offsets.push_back(static_cast<std::uint32_t>(block.bytes.size()));
    for (const Value &value : row) {
        const std::uint16_t length =
            value.null ? NullLength : static_cast<std::uint16_t>(value.bytes.size());
        const char *lengthBytes = reinterpret_cast<const char *>(&length);
        block.bytes.insert(block.bytes.end(), lengthBytes, lengthBytes + sizeof length);
        if (!value.null)
            block.bytes.insert(block.bytes.end(), value.bytes.begin(), value.bytes.end());
    }
    ++FCount;
}

TRowCache::Value TRowCache::At(int row, int column) const {
    // Row 2500 is entry 500 of block 2.
    const Block &block = FBlocks[static_cast<size_t>(row / BufferChunks)];
    const char *p = block.bytes.data() + block.offsets[static_cast<size_t>(row % BufferChunks)];
    for (;;) {
        std::uint16_t length;
        // Lengths follow values of any size, so they may be unaligned and are copied out.
        std::memcpy(&length, p, sizeof length);
        p += sizeof length;
        if (column-- == 0)
            return length == NullLength ? Value{{}, true} : Value{{p, length}, false};
        if (length != NullLength)
            p += length;
    }
}
