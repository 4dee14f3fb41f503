#pragma once
// The fetched rows of a query, packed for memory: each value is a 16-bit
// length (NullLength for a null) followed by its bytes. Rows live in blocks of
// BufferChunks rows, so growing never moves what is already stored.
#include <cstdint>
#include <string_view>
#include <vector>

class TRowCache {
public:
    static constexpr int BufferChunks = 1000;

    struct Value {
        std::string_view bytes;
        bool null = false;
    };

    int Count() const { return FCount; }
    void Clear();
    // Appends one row; its values in column order.
    void Add(const std::vector<Value> &row);
    Value At(int row, int column) const;

private:
    static constexpr std::uint16_t NullLength = 0xFFFF;

    struct Block {
        std::vector<char> bytes;
        std::vector<std::uint32_t> offsets;
    };
    std::vector<Block> FBlocks;
    int FCount = 0;
};
