#include "imaging/Deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace {

constexpr int LitLenSymbols = 286;
constexpr int EndOfBlock = 256;
constexpr int MinRun = 4; // shorter runs cost more as a match than as literals
constexpr int MaxRun = 258;
constexpr size_t BlockInput = 1 << 17;

// Deflate's length codes: symbol, extra bits and base for every match length 3..258.
struct LengthCodes
{
    std::array<uint16_t, 259> symbol {};
    std::array<uint8_t, 259> extraBits {};
    std::array<uint16_t, 259> base {};
    LengthCodes()
    {
        static constexpr uint16_t bases[29] = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35,
            43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
        static constexpr uint8_t extras[29]
            = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
        for (int code = 0; code < 29; ++code) {
            const int end = code + 1 < 29 ? bases[code + 1] : 259;
            for (int length = bases[code]; length < end && length <= 258; ++length) {
                symbol[size_t(length)] = uint16_t(257 + code);
                extraBits[size_t(length)] = extras[code];
                base[size_t(length)] = bases[code];
            }
        }
        // 258 has its own code without extra bits.
        symbol[258] = 285;
        extraBits[258] = 0;
        base[258] = 258;
    }
};

const LengthCodes& Lengths()
{
    static const LengthCodes codes;
    return codes;
}

// Writes into a buffer that is large enough for the worst case, so no bounds checks are needed.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* buffer)
        : m_start(buffer)
        , m_at(buffer)
    {
    }
    void put(uint32_t bits, int count)
    {
        m_bits |= uint64_t(bits) << m_count;
        m_count += count;
        if (m_count >= 32) {
            const uint32_t word = uint32_t(m_bits);
            m_at[0] = uint8_t(word);
            m_at[1] = uint8_t(word >> 8);
            m_at[2] = uint8_t(word >> 16);
            m_at[3] = uint8_t(word >> 24);
            m_at += 4;
            m_bits >>= 32;
            m_count -= 32;
        }
    }
    // For codes of at most 16 bits in the hottest loop: no branch, whole bytes stored at once
    // (the buffer has room for the eight-byte store past its end).
    void putShort(uint32_t bits, int count)
    {
        m_bits |= uint64_t(bits) << m_count;
        m_count += count;
        std::memcpy(m_at, &m_bits, 8);
        const int bytes = m_count >> 3;
        m_at += bytes;
        m_bits = bytes == 8 ? 0 : m_bits >> (bytes * 8);
        m_count &= 7;
    }
    void alignToByte()
    {
        while (m_count > 0) {
            *m_at++ = uint8_t(m_bits);
            m_bits >>= 8;
            m_count = std::max(0, m_count - 8);
        }
        m_bits = 0;
    }
    void putBytes(const uint8_t* bytes, size_t n)
    {
        std::memcpy(m_at, bytes, n);
        m_at += n;
    }
    size_t written() const { return size_t(m_at - m_start); }

private:
    uint8_t* m_start;
    uint8_t* m_at;
    uint64_t m_bits = 0;
    int m_count = 0;
};

// Huffman code lengths no longer than maxBits for the given frequencies. When the tree would be
// too deep the frequencies are flattened and it is built again.
void CodeLengths(const uint32_t* frequencies, int count, int maxBits, uint8_t* lengths)
{
    std::vector<uint32_t> f(frequencies, frequencies + count);
    std::fill(lengths, lengths + count, uint8_t(0));
    for (;;) {
        std::vector<int> leaves;
        for (int i = 0; i < count; ++i)
            if (f[size_t(i)])
                leaves.push_back(i);
        if (leaves.empty())
            return;
        if (leaves.size() == 1) {
            lengths[leaves[0]] = 1;
            return;
        }
        std::sort(leaves.begin(), leaves.end(), [&](int a, int b) { return f[size_t(a)] < f[size_t(b)]; });
        // Two-queue construction: leaves in order, then the merged nodes in the order made.
        const size_t n = leaves.size();
        std::vector<uint64_t> weight(2 * n);
        std::vector<int> parent(2 * n, -1);
        for (size_t i = 0; i < n; ++i)
            weight[i] = f[size_t(leaves[i])];
        size_t nextLeaf = 0, nextNode = n, made = n;
        auto take = [&]() {
            if (nextLeaf < n && (nextNode >= made || weight[nextLeaf] <= weight[nextNode]))
                return nextLeaf++;
            return nextNode++;
        };
        while (made < 2 * n - 1) {
            const size_t a = take();
            const size_t b = take();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = int(made);
            ++made;
        }
        std::vector<int> depth(2 * n - 1, 0);
        int deepest = 0;
        for (size_t i = 2 * n - 1; i-- > 0;) {
            if (parent[i] >= 0)
                depth[i] = depth[size_t(parent[i])] + 1;
            if (i < n)
                deepest = std::max(deepest, depth[i]);
        }
        if (deepest <= maxBits) {
            for (size_t i = 0; i < n; ++i)
                lengths[leaves[i]] = uint8_t(depth[i]);
            return;
        }
        for (uint32_t& v : f)
            if (v)
                v = (v >> 1) | 1;
    }
}

// Canonical codes for the lengths, bit-reversed because deflate sends Huffman codes from their
// most significant bit while the stream is filled from the least significant one.
void CanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes)
{
    int lengthCount[16] = {};
    for (int i = 0; i < count; ++i)
        ++lengthCount[lengths[i]];
    lengthCount[0] = 0;
    int next[16] = {};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + lengthCount[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int i = 0; i < count; ++i) {
        const int len = lengths[i];
        if (!len) {
            codes[i] = 0;
            continue;
        }
        int c = next[len]++, reversed = 0;
        for (int b = 0; b < len; ++b, c >>= 1)
            reversed = (reversed << 1) | (c & 1);
        codes[i] = uint16_t(reversed);
    }
}

// A run of one repeated byte, sent as a match at distance 1.
struct Run
{
    uint32_t at; // offset in the block of the run's first byte (its value is the byte before)
    uint32_t length; // MinRun .. MaxRun
};

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Counts the literal frequencies and finds the runs of a block. Most bytes of a photo-like
// picture start no run, so equal neighbours are looked for eight at a time.
size_t FindRuns(const uint8_t* data, size_t size, Run* runs, uint32_t* litLenFrequencies)
{
    const LengthCodes& codes = Lengths();
    // Four tables, so repeated values do not wait for each other's increments.
    uint32_t counts[4][256] = {};
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++counts[0][data[i]];
        ++counts[1][data[i + 1]];
        ++counts[2][data[i + 2]];
        ++counts[3][data[i + 3]];
    }
    for (; i < size; ++i)
        ++counts[0][data[i]];
    for (int v = 0; v < 256; ++v)
        litLenFrequencies[v] = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];

    size_t count = 0;
    i = 1;
    while (i < size) {
        if (std::endian::native == std::endian::little && i + 8 <= size) {
            // A zero byte in the difference of the data and the data one byte back marks a byte
            // equal to its predecessor.
            const uint64_t x = Load64(data + i) ^ Load64(data + i - 1);
            const uint64_t zero = (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
            if (!zero) {
                i += 8;
                continue;
            }
            i += size_t(__builtin_ctzll(zero) / 8);
        } else if (data[i] != data[i - 1]) {
            ++i;
            continue;
        }
        const uint8_t value = data[i - 1];
        // Most equal neighbours in photo-like rows are pairs: only four equal bytes start a run.
        if (i + 4 <= size) {
            uint32_t four;
            std::memcpy(&four, data + i, 4);
            if (four != value * 0x01010101u) {
                ++i;
                continue;
            }
        }
        size_t length = 1;
        while (i + length < size && data[i + length] == value)
            ++length;
        size_t at = i;
        i += length;
        while (length >= size_t(MinRun)) {
            const size_t piece = std::min<size_t>(length, MaxRun);
            runs[count++] = { uint32_t(at), uint32_t(piece) };
            litLenFrequencies[value] -= uint32_t(piece);
            ++litLenFrequencies[codes.symbol[piece]];
            at += piece;
            length -= piece;
        }
    }
    return count;
}

void WriteBlock(BitWriter& bits, const uint8_t* data, size_t size, const Run* runs, size_t runCount,
    uint32_t* litLenFrequencies, bool final)
{
    const LengthCodes& codes = Lengths();
    litLenFrequencies[EndOfBlock] = 1;
    uint8_t litLenLengths[LitLenSymbols];
    CodeLengths(litLenFrequencies, LitLenSymbols, 15, litLenLengths);
    uint16_t litLenCodes[LitLenSymbols];
    CanonicalCodes(litLenLengths, LitLenSymbols, litLenCodes);
    // Only distance 1 is used: a one-code distance tree.
    const uint8_t distanceLength = 1;
    const uint16_t distanceCode = 0;

    int litLenCount = LitLenSymbols;
    while (litLenCount > 257 && litLenLengths[litLenCount - 1] == 0)
        --litLenCount;

    // The code lengths are sent with the code-length alphabet (no repeat codes: they are few).
    uint32_t lengthFrequencies[19] = {};
    for (int i = 0; i < litLenCount; ++i)
        ++lengthFrequencies[litLenLengths[i]];
    ++lengthFrequencies[distanceLength];
    uint8_t lengthLengths[19];
    CodeLengths(lengthFrequencies, 19, 7, lengthLengths);
    uint16_t lengthCodes[19];
    CanonicalCodes(lengthLengths, 19, lengthCodes);
    static constexpr uint8_t order[19] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };
    int orderCount = 19;
    while (orderCount > 4 && lengthLengths[order[orderCount - 1]] == 0)
        --orderCount;

    bits.put(final ? 1 : 0, 1);
    bits.put(2, 2); // dynamic Huffman codes
    bits.put(uint32_t(litLenCount - 257), 5);
    bits.put(0, 5); // one distance code
    bits.put(uint32_t(orderCount - 4), 4);
    for (int i = 0; i < orderCount; ++i)
        bits.put(lengthLengths[order[i]], 3);
    for (int i = 0; i < litLenCount; ++i)
        bits.put(lengthCodes[litLenLengths[i]], lengthLengths[litLenLengths[i]]);
    bits.put(lengthCodes[distanceLength], lengthLengths[distanceLength]);

    size_t i = 0;
    auto literals = [&](size_t end) {
        for (; i < end; ++i)
            bits.putShort(litLenCodes[data[i]], litLenLengths[data[i]]);
    };
    for (size_t k = 0; k < runCount; ++k) {
        const Run& run = runs[k];
        literals(run.at);
        const int symbol = codes.symbol[run.length];
        bits.put(litLenCodes[symbol], litLenLengths[symbol]);
        bits.put(run.length - codes.base[run.length], codes.extraBits[run.length]);
        bits.put(distanceCode, distanceLength);
        i = run.at + run.length;
    }
    literals(size);
    bits.put(litLenCodes[EndOfBlock], litLenLengths[EndOfBlock]);
}

} // namespace

void DeflateFast(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out)
{
    // Worst case: every byte a 15-bit literal, plus block headers and the closing bytes.
    const size_t blocks = size / BlockInput + 1;
    const size_t bound = size * 15 / 8 + blocks * 400 + 64;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bound]);
    std::unique_ptr<Run[]> runs(new Run[BlockInput / MinRun + 1]);
    BitWriter bits(buffer.get());
    size_t at = 0;
    do {
        // Runs never cross a block's start, so each block is looked at on its own.
        const size_t n = std::min(BlockInput, size - at);
        uint32_t frequencies[LitLenSymbols] = {};
        const size_t count = FindRuns(data + at, n, runs.get(), frequencies);
        WriteBlock(bits, data + at, n, runs.get(), count, frequencies, last && at + n == size);
        at += n;
    } while (at < size);
    if (!last) {
        bits.put(0, 3); // an empty stored block: brings the stream to a byte boundary
        bits.alignToByte();
        const uint8_t empty[4] = { 0x00, 0x00, 0xFF, 0xFF };
        bits.putBytes(empty, 4);
    } else {
        bits.alignToByte();
    }
    out.insert(out.end(), buffer.get(), buffer.get() + bits.written());
}
