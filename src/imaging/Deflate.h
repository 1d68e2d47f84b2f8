#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A fast raw deflate encoder (RFC 1951) for filtered picture rows: dynamic Huffman blocks whose
// only matches are runs of a repeated byte (distance 1), which is what flat screen areas become
// after PNG filtering. Several times faster than zlib's fastest level; photos compress about as
// well, screen contents somewhat less tightly.
//
// Appends the encoding of data to out. With last, the final block is marked final and the output
// padded to a byte; otherwise it ends with an empty stored block (like a sync flush), so a further
// piece of the same stream can be appended byte-aligned.
void DeflateFast(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out);
