/*
 * Tests the global key grabs on a test X server: the process-wide Print hook, a single TKeyGrab
 * for one keysym, and the capture hotkey. Keys are typed with xdotool through the shared
 * TestXSession, and a FocusWindow records what reaches the focused client. PressAndSync types a
 * marker key last, so each check runs only after the server has delivered everything sent before
 * it. TCounter listens to Activated, counting requests and keeping the last modifier set, which
 * separates grabbed keys from keys passed through. The keymap tests change the shared server's
 * mapping with xmodmap and restore it at the end.
 */
#include "platform/KeyGrab.h"

#include "FocusWindow.h"
#include "XSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>
#include <QtTest/QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <memory>

// The shared X session whose display every test here types into and connects to.
extern XSession* TestXSession;

namespace {

void Keys(const QStringList& arguments)
{
    int code = -1;
    TestXSession->run(QStringLiteral("xdotool"), arguments, &code);
    ASSERT_EQ(code, 0) << qPrintable(arguments.join(QLatin1Char(' ')));
}

// Events arrive in order, so once the marker key reached the window, everything sent before it
// has been seen by every client.
void PressAndSync(FocusWindow& window, const QStringList& keys)
{
    // Cleared first, so window.keys ends up holding only what this call sent.
    window.keys.clear();
    // One xdotool key command types every given key, then z as the marker.
    Keys(QStringList{QStringLiteral("key")} + keys + QStringList{QStringLiteral("z")});
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()
           && (window.keys.isEmpty() || window.keys.last().first != Qt::Key_Z))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(window.keys.isEmpty()) << "the marker key never arrived";
    // Drops the marker, leaving only the keys that got past the grabs.
    window.keys.removeLast();
}

struct TCounter
{
    explicit TCounter(TKeyGrab* grab)
        : connection(QObject::connect(grab, &TKeyGrab::Activated, [this](std::uint16_t held) {
            ++count;
            modifiers = held;
        }))
    {
    }
    ~TCounter() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    int count = 0;
    // Starts at a value no case expects, so a missing activation cannot pass a modifier check by
    // chance.
    std::uint16_t modifiers = 0xffff;
};

// The hook is process-wide; a failed test must not leave it to the next.
struct THook
{
    // Installing in the constructor and removing in the destructor means the hook goes away even
    // when an assertion returns early.
    THook() { result = InstallPrintScreenHook(); }
    ~THook() { RemovePrintScreenHook(); }
    TKeyGrab::TResult result;
};

xcb_keycode_t KeycodeOf(xcb_connection_t* connection, std::uint32_t keysym)
{
    // Finds the first keycode the current keymap gives the keysym, or 0 when none does. The array
    // from xcb_key_symbols_get_keycode is released with free.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

TEST(PrintScreenHook, TakesPrintAloneWithShiftOrAltAndLeavesCtrlPrint)
{
    FocusWindow window(*TestXSession);
    auto hook = std::make_unique<THook>();
    ASSERT_EQ(hook->result, TKeyGrab::TResult::grGrabbed);
    TKeyGrab* first = PrintScreenHook();
    // A second install also reports grGrabbed and keeps the same object, as the next check shows.
    ASSERT_EQ(InstallPrintScreenHook(), TKeyGrab::TResult::grGrabbed);
    EXPECT_EQ(PrintScreenHook(), first) << "a second install keeps the first";
    TCounter requests(PrintScreenHook());

    // A request carries the modifiers held at the release: Shift asks for a name, Alt for the
    // active window.
    const struct
    {
        const char* keys;
        bool taken;
        std::uint16_t modifiers;
    } cases[] = {
        {"Print", true, 0},
        {"shift+Print", true, KeyModifiers::Shift},
        {"alt+Print", true, KeyModifiers::Alt},
        {"shift+alt+Print", true, KeyModifiers::Shift | KeyModifiers::Alt},
        {"ctrl+Print", false, 0},
        {"ctrl+shift+Print", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        requests.count = 0;
        PressAndSync(window, {QString::fromLatin1(c.keys)});
        // Print with Ctrl held must be left alone, with or without Shift.
        EXPECT_EQ(requests.count, c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_EQ(requests.modifiers, c.modifiers);
        }
        // A taken key never reaches the window. A key left alone reaches it, with Print first.
        const bool reached = !window.keys.isEmpty() && window.keys.first().first == Qt::Key_Print;
        EXPECT_EQ(reached, !c.taken);
    }

    // The lock keys change the modifier state the server matches grabs against.
    for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
        SCOPED_TRACE(lock);
        // Typing the lock key turns the lock on. The matching call at the end of the loop turns it
        // off again, so later checks run without it.
        Keys({QStringLiteral("key"), QString::fromLatin1(lock)});
        requests.count = 0;
        // With the lock on, Print alone must still be taken and ctrl+Print still passed through.
        // The window therefore gets exactly one key, with Control as its only modifier.
        PressAndSync(window, {QStringLiteral("Print"), QStringLiteral("ctrl+Print")});
        EXPECT_EQ(requests.count, 1);
        ASSERT_EQ(window.keys.size(), 1);
        EXPECT_EQ(window.keys.first().second, Qt::ControlModifier);
        Keys({QStringLiteral("key"), QString::fromLatin1(lock)});
    }
    // Destroying THook removes the hook, after which PrintScreenHook returns null.
    hook.reset();
    EXPECT_EQ(PrintScreenHook(), nullptr);
    PressAndSync(window, {QStringLiteral("Print")});
    EXPECT_EQ(window.keys.size(), 1) << "after removal Print reaches the focused client again";
}

TEST(PrintScreenHook, HeldKeyGivesOneRequestOnRelease)
{
    FocusWindow window(*TestXSession);
    TestXSession->run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on")});
    // Autorepeat on: the first repeat after 100 ms, then 50 per second, so holding the key for a
    // second makes many repeats.
    TestXSession->run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate"), QStringLiteral("100"), QStringLiteral("50")});
    THook hook;
    ASSERT_EQ(hook.result, TKeyGrab::TResult::grGrabbed);
    TCounter requests(PrintScreenHook());

    Keys({QStringLiteral("keydown"), QStringLiteral("Print")});
    QTest::qWait(1000); // many repeats at 50 per second after 100 ms
    EXPECT_EQ(requests.count, 0) << "nothing while the key is down";
    Keys({QStringLiteral("keyup"), QStringLiteral("Print")});
    // No keys, only the marker: this waits until the release has been handled.
    PressAndSync(window, {});
    EXPECT_EQ(requests.count, 1);
    // Neither the press, the repeats nor the release reached the client.
    EXPECT_TRUE(window.keys.isEmpty());
}

TEST(TKeyGrab, KeyHeldElsewhereIsReportedTakenAndLeftWhole)
{
    // Another client holds Shift+Print only: none of our grabs of Print may stay behind.
    xcb_connection_t* other = xcb_connect(qPrintable(TestXSession->display()), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const xcb_keycode_t print = KeycodeOf(other, 0xff61);
    ASSERT_NE(print, 0);
    // The other client grabs the key with Shift only. When TKeyGrab grabs its set of modifier
    // combinations, that one collides.
    ASSERT_EQ(xcb_request_check(other, xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_SHIFT, print,
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
              nullptr);

    TKeyGrab grab(0xff61, 0, KeyModifiers::Shift | KeyModifiers::Alt);
    EXPECT_EQ(grab.Grab(), TKeyGrab::TResult::grTaken);

    // This plain grab from the other client succeeds only if TKeyGrab gave back every combination
    // it had already taken before reporting grTaken.
    xcb_generic_error_t* error = xcb_request_check(
        other, xcb_grab_key_checked(other, 0, root, 0, print, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr) << "plain Print was left grabbed";
    free(error);
    // Disconnecting drops the other client's grab, so the next Grab() call must succeed.
    xcb_disconnect(other);

    EXPECT_EQ(grab.Grab(), TKeyGrab::TResult::grGrabbed) << "free again once the holder is gone";
}

TEST(TKeyGrab, FollowsTheKeyToItsNewKeycode)
{
    FocusWindow window(*TestXSession);
    TKeyGrab grab(0xff61, 0, KeyModifiers::Shift | KeyModifiers::Alt);
    ASSERT_EQ(grab.Grab(), TKeyGrab::TResult::grGrabbed);
    TCounter requests(&grab);

    xcb_connection_t* connection = xcb_connect(qPrintable(TestXSession->display()), nullptr);
    const xcb_keycode_t original = KeycodeOf(connection, 0xff61);
    const xcb_keycode_t spare = KeycodeOf(connection, 0xff67); // Menu
    xcb_disconnect(connection);
    ASSERT_NE(original, 0);
    ASSERT_NE(spare, 0);
    // remap gives the keycode `from` the Menu keysym and the keycode `to` the Print keysym.
    // remap(original, spare) therefore swaps the two keys, and the call at the end swaps them
    // back.
    auto remap = [](int from, int to) {
        TestXSession->run(QStringLiteral("xmodmap"),
                          {QStringLiteral("-e"), QStringLiteral("keycode %1 = Menu").arg(from),
                           QStringLiteral("-e"), QStringLiteral("keycode %1 = Print").arg(to)});
    };
    remap(original, spare);
    QTest::qWait(300); // the renewal follows the change notification

    PressAndSync(window, {QStringLiteral("Print")});
    EXPECT_EQ(requests.count, 1) << "Print on its new keycode is still taken";
    EXPECT_TRUE(window.keys.isEmpty());
    // Menu now sits on the old keycode. It reaching the window shows the old grab was released.
    PressAndSync(window, {QStringLiteral("Menu")});
    EXPECT_EQ(window.keys.size(), 1) << "the old keycode is let go";

    remap(spare, original);
    QTest::qWait(300);
}

TEST(TKeyGrab, AltIsWhereverTheKeymapPutsIt)
{
    auto modmap = [](const QStringList& expressions) {
        QStringList arguments;
        for (const QString& expression : expressions)
            arguments << QStringLiteral("-e") << expression;
        int code = -1;
        TestXSession->run(QStringLiteral("xmodmap"), arguments, &code);
        EXPECT_EQ(code, 0) << qPrintable(arguments.join(QLatin1Char(' ')));
    };
    // Moves both Alt keys from Mod1 to Mod3. The grab must take Alt's bit from the server's
    // modifier map rather than assume Mod1.
    modmap({QStringLiteral("remove mod1 = Alt_L Alt_R"), QStringLiteral("add mod3 = Alt_L Alt_R")});
    {
        FocusWindow window(*TestXSession);
        TKeyGrab grab(0xff61, 0, KeyModifiers::Shift | KeyModifiers::Alt);
        EXPECT_EQ(grab.Grab(), TKeyGrab::TResult::grGrabbed);
        TCounter requests(&grab);
        PressAndSync(window, {QStringLiteral("alt+Print"), QStringLiteral("ctrl+Print")});
        EXPECT_EQ(requests.count, 1);
        EXPECT_EQ(requests.modifiers, KeyModifiers::Alt);
        ASSERT_EQ(window.keys.size(), 1) << "Alt+Print with Alt on Mod3 went to the window";
        // Only ctrl+Print passed through. Alt+Print was taken even with Alt on Mod3.
        EXPECT_EQ(window.keys.first().second, Qt::ControlModifier);
    }
    modmap({QStringLiteral("remove mod3 = Alt_L Alt_R"), QStringLiteral("add mod1 = Alt_L Alt_R")});
    QTest::qWait(300);
}

TEST(TKeyGrab, CaptureHotkeyTakesCtrlShiftF12Only)
{
    FocusWindow window(*TestXSession);
    // Owned here through unique_ptr and destroyed at the end of the test.
    std::unique_ptr<TKeyGrab> hotkey(CreateCaptureHotkey(nullptr));
    ASSERT_EQ(hotkey->Grab(), TKeyGrab::TResult::grGrabbed);
    TCounter requests(hotkey.get());
    // Only ctrl+shift+F12 is taken. Plain F12 and Print reach the window in order, since no Print
    // hook is installed in this test.
    PressAndSync(window, {QStringLiteral("ctrl+shift+F12"), QStringLiteral("F12"), QStringLiteral("Print")});
    EXPECT_EQ(requests.count, 1);
    EXPECT_EQ(requests.modifiers, 0) << "the hotkey's own Shift does not ask for a name";
    ASSERT_EQ(window.keys.size(), 2);
    EXPECT_EQ(window.keys[0].first, Qt::Key_F12);
    EXPECT_EQ(window.keys[1].first, Qt::Key_Print);
}

} // namespace
