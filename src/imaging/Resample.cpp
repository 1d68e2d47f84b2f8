/*
 * Resizes pictures with a separable Lanczos-3 filter in fixed-point arithmetic. ResampleImage
 * converts the source to 32-bit pixels, premultiplied when it has alpha. It first runs
 * ResampleRows into an intermediate image of the target width and the source height, then
 * ResampleColumns into the result. Each pass takes its weights from MakeKernel and is split over
 * cores by InParallel and Spread, and an axis whose size does not change skips its pass. An
 * allocation failure anywhere gives a null image.
 */
#include "imaging/Image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Fixed-point weights: 8-bit samples times weights summing to about 1 << 22 (with the negative
// lobes somewhat more) stay well inside 32 bits.
constexpr int Precision = 22;

double Sinc(double x)
{
    // The formula would be 0/0 here; its limit is 1.
    if (x == 0.0)
        return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double Lanczos3(double x)
{
    // Sinc windowed by a sinc three times wider and zero from distance 3 on, so an unstretched
    // filter reads at most three input samples on each side.
    return (x > -3.0 && x < 3.0) ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

// For every output sample: the first input sample and the weights of the input samples it
// reads. When shrinking, the filter is stretched by the scale so every input sample contributes.
struct Kernel
{
    std::vector<int> first;
    std::vector<int> count;
    // Flat array of outSize by taps: output i's weights start at i * taps and only its first
    // count[i] entries are used; the rest stay zero.
    std::vector<int32_t> weights; // taps weights per output sample
    int taps = 0;
};

Kernel MakeKernel(int inSize, int outSize)
{
    const double scale = double(inSize) / outSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = 3.0 * filterScale;
    Kernel k;
    // Enough slots for the widest window, support on both sides plus one. Example: 4000 to 1000
    // gives scale 4, support 12 and 25 taps; enlarging gives support 3 and 7 taps.
    k.taps = int(std::ceil(support)) * 2 + 1;
    k.first.resize(size_t(outSize));
    k.count.resize(size_t(outSize));
    k.weights.assign(size_t(outSize) * size_t(k.taps), 0);
    std::vector<double> w(size_t(k.taps));
    for (int i = 0; i < outSize; ++i) {
        // Output i covers inputs i*scale up to (i+1)*scale. Example at scale 4: output 0 centres
        // on 2, and its window is clamped to inputs 0 to 13.
        const double center = (i + 0.5) * scale;
        const int lo = std::max(int(center - support + 0.5), 0);
        const int hi = std::min(int(center + support + 0.5), inSize);
        const int n = std::min(hi - lo, k.taps);
        double sum = 0;
        for (int j = 0; j < n; ++j) {
            // Distance from input lo + j's centre to the output's centre, divided by filterScale
            // so a reduction widens the filter.
            w[size_t(j)] = Lanczos3((lo + j - center + 0.5) / filterScale);
            sum += w[size_t(j)];
        }
        k.first[size_t(i)] = lo;
        k.count[size_t(i)] = n;
        int32_t* out = &k.weights[size_t(i) * size_t(k.taps)];
        int32_t total = 0;
        int biggest = 0;
        for (int j = 0; j < n; ++j) {
            // Dividing by the sum makes windows cut off at the picture's edges still add up to
            // one; a zero sum is left undivided.
            out[j] = int32_t(std::lround(w[size_t(j)] / (sum != 0 ? sum : 1) * (1 << Precision)));
            total += out[j];
            // Rounding leaves the total a few units off; the remainder goes to the largest weight,
            // where it matters least.
            if (out[j] > out[biggest])
                biggest = j;
        }
        // Exactly one in fixed point, so a flat area keeps its value.
        out[biggest] += (1 << Precision) - total;
    }
    return k;
}

inline uint8_t Clip8(int32_t v)
{
    // Back to 8 bits. Callers start their sums at Half, so this rounds to nearest, and overshoot
    // from the negative lobes is clipped to 0..255.
    v >>= Precision;
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

constexpr int32_t Half = 1 << (Precision - 1);

// Horizontal pass over rows from..to: output pixel x sums count[x] input pixels from first[x] on,
// each of its four bytes separately. in and out need the same height and 4 bytes per pixel.
void ResampleRows(const QImage& in, QImage& out, const Kernel& k, int from, int to)
{
    const int width = out.width();
    for (int y = from; y < to; ++y) {
        const uint8_t* src = in.constScanLine(y);
        uint8_t* dst = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int32_t* w = &k.weights[size_t(x) * size_t(k.taps)];
            const uint8_t* s = src + size_t(k.first[size_t(x)]) * 4;
            int32_t a0 = Half, a1 = Half, a2 = Half, a3 = Half;
            for (int j = 0, n = k.count[size_t(x)]; j < n; ++j, s += 4) {
                a0 += s[0] * w[j];
                a1 += s[1] * w[j];
                a2 += s[2] * w[j];
                a3 += s[3] * w[j];
            }
            dst[x * 4 + 0] = Clip8(a0);
            dst[x * 4 + 1] = Clip8(a1);
            dst[x * 4 + 2] = Clip8(a2);
            dst[x * 4 + 3] = Clip8(a3);
        }
    }
}

void ResampleColumns(const QImage& in, QImage& out, const Kernel& k, int from, int to)
{
    const int bytes = out.width() * 4;
    // One accumulator per byte of an output row, made per call so each thread has its own; a
    // bad_alloc here is caught by InParallel.
    std::vector<int32_t> acc(static_cast<size_t>(bytes));
    for (int y = from; y < to; ++y) {
        std::fill(acc.begin(), acc.end(), Half);
        const int32_t* w = &k.weights[size_t(y) * size_t(k.taps)];
        // Output row y adds whole input rows from first[y] on, each times one weight, so memory is
        // read row by row.
        for (int j = 0, n = k.count[size_t(y)]; j < n; ++j) {
            const uint8_t* s = in.constScanLine(k.first[size_t(y)] + j);
            const int32_t weight = w[j];
            for (int i = 0; i < bytes; ++i)
                acc[size_t(i)] += s[i] * weight;
        }
        uint8_t* dst = out.scanLine(y);
        for (int i = 0; i < bytes; ++i)
            dst[i] = Clip8(acc[size_t(i)]);
    }
}

// Runs pass(from, to) over rows 0..rows, split across the processor's cores for large pictures.
template <typename Pass> void Spread(int rows, qint64 work, Pass pass)
{
    const int cores = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    // Below 2,000,000 units of work the picture is done in one piece, and each part has at least
    // 16 rows. Example: 1000 rows on 4 cores gives 0–250, 250–500, 500–750 and 750–1000.
    const int parts = work < 2'000'000 ? 1 : std::min(cores, std::max(1, rows / 16));
    if (parts == 1) {
        pass(0, rows);
        return;
    }
    std::vector<std::jthread> workers;
    for (int i = 1; i < parts; ++i) {
        try {
            // Parts from 1 on go to threads; the std::jthread destructors join them when workers
            // leaves scope, after this thread has done part 0.
            workers.emplace_back(pass, rows * i / parts, rows * (i + 1) / parts);
        } catch (const std::system_error&) { // no thread to be had: do it here
            pass(rows * i / parts, rows * (i + 1) / parts);
        }
    }
    pass(0, rows / parts);
}

// Spread, with allocation failures kept inside their thread: false when a part could not run.
template <typename Pass> bool InParallel(int rows, qint64 work, Pass run)
{
    std::atomic<bool> ok { true };
    auto pass = [&ok, &run](int from, int to) {
        try {
            run(from, to);
        } catch (const std::bad_alloc&) {
            // Atomic, since several parts may fail at the same time.
            ok = false;
        }
    };
    Spread(rows, work, pass);
    return ok;
}

// Negative lobes can push a colour above its alpha, which premultiplied pixels must never have.
void ClampToAlpha(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(p[x]);
            p[x] = qRgba(std::min(qRed(p[x]), a), std::min(qGreen(p[x]), a), std::min(qBlue(p[x]), a), a);
        }
    }
}

} // namespace

bool FitsInMemory(QSize size)
{
    return size.width() <= MaxPictureSide && size.height() <= MaxPictureSide
        && qint64(size.width()) * size.height() <= MaxPicturePixels;
}

QImage ResampleImage(const QImage& source, QSize size)
{
    if (source.isNull() || size.width() < 1 || size.height() < 1 || !FitsInMemory(size))
        return {};
    const bool alpha = source.hasAlphaChannel();
    // Filtering premultiplied pixels keeps the colour of transparent pixels from bleeding into
    // visible neighbours.
    const QImage::Format work = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage in = source.format() == work ? source : source.convertToFormat(work);
    if (in.isNull())
        return {};
    if (in.size() == size)
        return alpha ? in.convertToFormat(QImage::Format_ARGB32) : in;

    // Intermediate image: the target width and the source height.
    QImage rows(size.width(), in.height(), work);
    QImage out(size, work);
    if (rows.isNull() || out.isNull())
        return {};
    // An unchanged width skips the horizontal pass, and rows then shares in's pixels.
    if (size.width() == in.width())
        rows = in;
    else {
        const Kernel k = MakeKernel(in.width(), size.width());
        // Work for Spread: the samples this pass makes times the taps each one reads.
        if (!InParallel(in.height(), qint64(size.width()) * in.height() * k.taps,
                [&](int from, int to) { ResampleRows(in, rows, k, from, to); }))
            return {};
    }
    if (size.height() == in.height())
        out = rows;
    else {
        const Kernel k = MakeKernel(in.height(), size.height());
        if (!InParallel(size.height(), qint64(size.width()) * size.height() * k.taps,
                [&](int from, int to) { ResampleColumns(rows, out, k, from, to); }))
            return {};
    }

    if (!alpha)
        return out;
    ClampToAlpha(out);
    // Back to straight alpha, the format every result with alpha is returned in.
    return out.convertToFormat(QImage::Format_ARGB32);
}
