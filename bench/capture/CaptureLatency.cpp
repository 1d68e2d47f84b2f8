// Times a capture tool the way a user meets it, the same way for every tool: presses a key through
// XTEST, takes the time at the key's release, and watches the screen until the tool's overlay is
// there (most of a grid of sample points changed), then cancels it with another key and waits for
// the screen to come back. With --accept it instead confirms the capture and times the way from
// that key to a new file in a folder and a line in a log.
//
//   capture-latency [--runs N] [--key Print] [--cancel Escape]
//                   [--accept Return --folder DIR --log FILE --line TEXT]
//
// Prints one line per run and a summary line: "median M ms, min A ms, max B ms".
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

struct Options
{
    int runs = 15;
    std::string key = "Print";
    std::string cancel = "Escape";
    std::string accept; // empty: time the overlay, not the confirmation
    std::string folder;
    std::string log;
    std::string line = "Capture ended";
};

// The X keysyms of the few keys the benchmarks press.
std::uint32_t Keysym(const std::string& name)
{
    if (name == "Print")
        return 0xff61;
    if (name == "Escape")
        return 0xff1b;
    if (name == "Return")
        return 0xff0d;
    std::fprintf(stderr, "unknown key %s\n", name.c_str());
    std::exit(2);
}

class Display
{
public:
    Display()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            std::fprintf(stderr, "cannot open the display\n");
            std::exit(1);
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~Display()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    // Presses and releases the key; returns once the server has handled both.
    void Tap(const std::string& name)
    {
        Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols, Keysym(name)));
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL) {
            std::fprintf(stderr, "no keycode for %s\n", name.c_str());
            std::exit(1);
        }
        const xcb_keycode_t code = codes.get()[0];
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        Sync();
    }

    void Sync()
    {
        Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // Sample points: every 32nd pixel of 9 rows spread over the screen.
    std::vector<std::uint32_t> Sample()
    {
        std::vector<std::uint32_t> points;
        constexpr int Rows = 9;
        std::vector<xcb_get_image_cookie_t> cookies;
        for (int row = 0; row < Rows; ++row) {
            const int y = int((row + 0.5) * m_height / Rows);
            cookies.push_back(xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0,
                std::int16_t(y), std::uint16_t(m_width), 1, ~0u));
        }
        for (const xcb_get_image_cookie_t& cookie : cookies) {
            Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(m_connection, cookie, nullptr));
            if (!image)
                continue;
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
            const int count = xcb_get_image_data_length(image.get()) / 4;
            for (int x = 16; x < count; x += 32)
                points.push_back(pixels[x] & 0xffffff);
        }
        return points;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

// The share of points that differ visibly from the reference.
double Changed(const std::vector<std::uint32_t>& reference, const std::vector<std::uint32_t>& now)
{
    if (reference.size() != now.size() || reference.empty())
        return 1.0;
    int changed = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        const std::uint32_t a = reference[i];
        const std::uint32_t b = now[i];
        for (int shift : { 0, 8, 16 }) {
            if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 6) {
                ++changed;
                break;
            }
        }
    }
    return double(changed) / double(now.size());
}

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Waits until the screen matches the condition on the changed share; false after timeout.
bool WaitForScreen(Display& display, const std::vector<std::uint32_t>& reference, bool (*wanted)(double),
    double timeoutSeconds)
{
    const Clock::time_point deadline = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    while (Clock::now() < deadline) {
        if (wanted(Changed(reference, display.Sample())))
            return true;
        // A look every millisecond: watching must not take the processor from what it watches.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

int CountLines(const std::string& path, const std::string& line)
{
    std::ifstream file(path);
    std::string text;
    int count = 0;
    while (std::getline(file, text))
        if (text.find(line) != std::string::npos)
            ++count;
    return count;
}

int CountFiles(const std::string& folder)
{
    std::error_code error;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            ++count;
    return count;
}

Options Parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--runs")
            options.runs = std::atoi(value.c_str());
        else if (name == "--key")
            options.key = value;
        else if (name == "--cancel")
            options.cancel = value;
        else if (name == "--accept")
            options.accept = value;
        else if (name == "--folder")
            options.folder = value;
        else if (name == "--log")
            options.log = value;
        else if (name == "--line")
            options.line = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    Display display;
    std::vector<double> times;
    constexpr int Warmup = 2;
    for (int run = 0; run < options.runs + Warmup; ++run) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const std::vector<std::uint32_t> reference = display.Sample();
        display.Tap(options.key);
        const Clock::time_point released = Clock::now();
        if (!WaitForScreen(
                display, reference, [](double share) { return share >= 0.5; }, 10)) {
            std::fprintf(stderr, "run %d: no overlay within 10 s\n", run);
            return 1;
        }
        double ms = Milliseconds(Clock::now() - released);
        if (options.accept.empty()) {
            display.Tap(options.cancel);
        } else {
            const int files = CountFiles(options.folder);
            const int lines = CountLines(options.log, options.line);
            display.Tap(options.accept);
            const Clock::time_point accepted = Clock::now();
            while (CountFiles(options.folder) <= files || CountLines(options.log, options.line) <= lines) {
                if (Clock::now() - accepted > std::chrono::seconds(10)) {
                    std::fprintf(stderr, "run %d: nothing stored within 10 s\n", run);
                    return 1;
                }
            }
            ms = Milliseconds(Clock::now() - accepted);
            // Every capture of the same screen has the same name: the next one must be new.
            for (const auto& entry : std::filesystem::directory_iterator(options.folder))
                std::filesystem::remove(entry.path());
        }
        if (!WaitForScreen(
                display, reference, [](double share) { return share <= 0.02; }, 10)) {
            std::fprintf(stderr, "run %d: the screen did not come back\n", run);
            return 1;
        }
        if (run >= Warmup) {
            times.push_back(ms);
            std::printf("run %d: %.1f ms\n", run - Warmup + 1, ms);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "median %.1f ms, min %.1f ms, max %.1f ms\n", times[times.size() / 2], times.front(), times.back());
    return 0;
}
