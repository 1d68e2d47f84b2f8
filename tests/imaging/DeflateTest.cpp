/*
 * Checks that DeflateFast writes raw deflate streams that zlib inflates back to the exact input,
 * for a single byte, a million zeros, random noise, mixed runs and strongly skewed byte
 * frequencies. Each input is also compressed as two halves appended to one buffer, the first not
 * marked last, to show that the pieces form one continuous stream.
 */
#include "imaging/Deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace {

// Inflates a raw deflate stream with zlib; empty on any error.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected)
{
    z_stream z {};
    // Negative window bits make zlib read raw deflate data with no header or checksum, using a 32
    // KB window.
    if (inflateInit2(&z, -15) != Z_OK)
        return {};
    // The 16 spare bytes make output that is longer than expected show up as a mismatch. A much
    // longer output fills the buffer and ends as an error.
    std::vector<uint8_t> out(expected + 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    // Anything short of a complete stream gives an empty vector, which never equals any of the
    // non-empty inputs.
    return rc == Z_STREAM_END ? out : std::vector<uint8_t> {};
}

TEST(DeflateFast, ZlibInflatesEveryKindOfInput)
{
    // A fixed seed gives the same noise on every run.
    std::mt19937 random(7);
    struct Case
    {
        std::string name;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    cases.push_back({ "one byte", { 42 } });
    cases.push_back({ "zeros", std::vector<uint8_t>(1'000'000, 0) });
    std::vector<uint8_t> noise(700'000);
    for (auto& b : noise)
        b = uint8_t(random());
    cases.push_back({ "noise", noise });
    std::vector<uint8_t> mixed(600'000);
    for (size_t i = 0; i < mixed.size(); ++i) // runs of every length between short noise
        mixed[i] = (i / 300) % 3 == 0 ? uint8_t(random() % 5) : uint8_t((i / 37) % 7);
    cases.push_back({ "runs and noise", mixed });
    std::vector<uint8_t> skewed(400'000);
    for (auto& b : skewed) // very uneven frequencies: deep trees that must be limited to 15 bits
        b = uint8_t(std::min<int>(255, int(std::geometric_distribution<int>(0.45)(random))));
    cases.push_back({ "skewed", skewed });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream;
        DeflateFast(c.data.data(), c.data.size(), true, stream);
        EXPECT_EQ(Inflate(stream, c.data.size()), c.data);
        if (c.name == "zeros") {
            // A million zeros must compress below 20,000 bytes, that is, under 2% of the input.
            EXPECT_LT(stream.size(), c.data.size() / 50);
        }

        // Pieces that are not last join into one stream.
        std::vector<uint8_t> joined;
        const size_t half = c.data.size() / 2;
        DeflateFast(c.data.data(), half, false, joined);
        DeflateFast(c.data.data() + half, c.data.size() - half, true, joined);
        EXPECT_EQ(Inflate(joined, c.data.size()), c.data);
    }
}

} // namespace
