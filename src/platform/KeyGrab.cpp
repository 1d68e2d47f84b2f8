#include "platform/KeyGrab.h"

#include <QGuiApplication>
#include <QTimer>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace {

constexpr std::uint32_t KeysymPrint = 0xff61;
constexpr std::uint32_t KeysymF12 = 0xffc9;
constexpr std::uint32_t KeysymNumLock = 0xff7f;
constexpr std::uint32_t KeysymScrollLock = 0xff14;
constexpr std::uint32_t KeysymAltL = 0xffe9;
constexpr std::uint32_t KeysymAltR = 0xffea;
constexpr std::uint16_t ModifierBits = 0xff;

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter
{
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

xcb_connection_t* Connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::vector<xcb_keycode_t> KeycodesOf(xcb_key_symbols_t* symbols, std::uint32_t keysym)
{
    std::vector<xcb_keycode_t> result;
    XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    for (xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code)
        result.push_back(*code);
    return result;
}

// The modifier bits the keymap gives to any of these keys (0 when none).
std::uint16_t ModifierMaskOf(xcb_connection_t* connection, xcb_key_symbols_t* symbols,
                             std::initializer_list<std::uint32_t> keysyms)
{
    std::uint16_t masks = 0;
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!mapping)
        return masks;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (std::uint32_t keysym : keysyms) {
        for (xcb_keycode_t code : KeycodesOf(symbols, keysym)) {
            for (int modifier = 0; modifier < 8; ++modifier) {
                for (int i = 0; i < perModifier; ++i) {
                    if (keycodes[modifier * perModifier + i] == code)
                        masks |= static_cast<std::uint16_t>(1 << modifier);
                }
            }
        }
    }
    return masks;
}

std::vector<xcb_window_t> Roots(xcb_connection_t* connection)
{
    std::vector<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        roots.push_back(it.data->root);
    return roots;
}

// Held keys repeat as presses only, with one release at the end.
void UseDetectableAutoRepeat(xcb_connection_t* connection)
{
    XcbReply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    if (!use || !use->supported)
        return;
    XcbReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
}

TKeyGrab* TheHook = nullptr;

} // namespace

TKeyGrab::TKeyGrab(std::uint32_t keysym, std::uint16_t modifiers, std::uint16_t optionalModifiers,
                   QObject* parent)
    : QObject(parent)
    , m_keysym(keysym)
    , m_modifiers(modifiers)
    , m_optional(optionalModifiers)
{
    if (xcb_connection_t* connection = Connection()) {
        UseDetectableAutoRepeat(connection);
        if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
            xkb && xkb->present)
            m_xkbEvent = xkb->first_event;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TKeyGrab::~TKeyGrab()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    Ungrab();
}

TKeyGrab::TResult TKeyGrab::Grab()
{
    ReleaseGrabs();
    m_wanted = true;
    xcb_connection_t* connection = Connection();
    if (!connection)
        return m_result = TResult::grUnavailable;
    KeySymbols symbols(xcb_key_symbols_alloc(connection));
    const std::vector<xcb_keycode_t> keycodes = KeycodesOf(symbols.get(), m_keysym);
    if (keycodes.empty())
        return m_result = TResult::grUnavailable;
    // Caps Lock is always the Lock modifier; Num Lock, Scroll Lock and Alt sit wherever the
    // keymap puts them, so their bits are looked up rather than assumed.
    m_locks = XCB_MOD_MASK_LOCK
        | ModifierMaskOf(connection, symbols.get(), {KeysymNumLock, KeysymScrollLock});
    const std::uint16_t alt = ModifierMaskOf(connection, symbols.get(), {KeysymAltL, KeysymAltR});
    auto live = [alt](std::uint16_t mask) {
        return (mask & KeyModifiers::Alt) && alt ? static_cast<std::uint16_t>((mask & ~KeyModifiers::Alt) | alt) : mask;
    };
    m_altMask = alt;
    m_liveModifiers = live(m_modifiers);
    m_liveOptional = live(m_optional);

    // Every subset of the optional and lock bits, each added to the required modifiers.
    const std::uint16_t extra = (m_liveOptional | m_locks) & ~m_liveModifiers & ModifierBits;
    std::vector<std::uint16_t> combinations;
    for (std::uint16_t subset = extra;; subset = (subset - 1) & extra) {
        combinations.push_back(m_liveModifiers | subset);
        if (subset == 0)
            break;
    }

    // Send every grab, then look at each answer: a BadAccess names a grab another client holds.
    std::vector<std::pair<TGrab, xcb_void_cookie_t>> sent;
    for (xcb_window_t root : Roots(connection))
        for (xcb_keycode_t keycode : keycodes)
            for (std::uint16_t combination : combinations)
                sent.push_back({{root, keycode, combination},
                                xcb_grab_key_checked(connection, 0, root, combination, keycode,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    bool taken = false;
    bool failed = false;
    for (auto& [grab, cookie] : sent) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
        if (!error)
            m_grabs.push_back(grab);
        else if (error->error_code == XCB_ACCESS)
            taken = true;
        else
            failed = true;
    }
    if (taken || failed) {
        // Half a key is worse than none: the holder keeps it whole.
        ReleaseGrabs();
        return m_result = taken ? TResult::grTaken : TResult::grUnavailable;
    }
    return m_result = TResult::grGrabbed;
}

void TKeyGrab::Ungrab()
{
    m_wanted = false;
    m_down = false;
    ReleaseGrabs();
}

// A renewal keeps a press in progress: its release still counts (a keyboard switch, such as the
// first key from another input device, renews the grabs between a press and its release).
void TKeyGrab::ReleaseGrabs()
{
    if (m_grabs.empty())
        return;
    if (xcb_connection_t* connection = Connection()) {
        for (const TGrab& grab : m_grabs)
            xcb_ungrab_key(connection, grab.keycode, grab.root, grab.modifiers);
        xcb_flush(connection);
    }
    m_grabs.clear();
}

bool TKeyGrab::IsOurKey(std::uint32_t window, std::uint8_t keycode, std::uint16_t state) const
{
    const std::uint16_t modifiers = state & ModifierBits;
    for (const TGrab& grab : m_grabs) {
        if (grab.root == window && grab.keycode == keycode
            && (modifiers & ~(m_liveOptional | m_locks)) == m_liveModifiers)
            return true;
    }
    return false;
}

bool TKeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & ~0x80;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (type == XCB_KEY_RELEASE && m_down && key->detail == m_downKeycode) {
            // The grab holds the keyboard until this release, whatever was let go first:
            // modifiers are often released before the key.
            m_down = false;
            emit Activated(HeldModifiers(m_downState | key->state));
            return true;
        }
        if (!IsOurKey(key->event, key->detail, key->state))
            return false;
        if (type == XCB_KEY_PRESS) {
            if (!m_down)
                m_downState = key->state;
            m_down = true;
            m_downKeycode = key->detail;
        }
        return true;
    }
    const bool coreMapping = type == XCB_MAPPING_NOTIFY
        && reinterpret_cast<xcb_mapping_notify_event_t*>(event)->request != XCB_MAPPING_POINTER;
    // The XKB event's own type sits in the byte after the response type.
    const bool xkbMapping = m_xkbEvent != 0 && type == m_xkbEvent
        && (event->pad0 == XCB_XKB_NEW_KEYBOARD_NOTIFY || event->pad0 == XCB_XKB_MAP_NOTIFY);
    if ((coreMapping || xkbMapping) && m_wanted && !m_renewPending) {
        // A burst of notifications comes with one change; renew once, after it.
        m_renewPending = true;
        QTimer::singleShot(50, this, &TKeyGrab::Renew);
    }
    return false;
}

std::uint16_t TKeyGrab::HeldModifiers(std::uint16_t state) const
{
    // Alt may sit on any modifier bit; it is reported as KeyModifiers::Alt.
    const std::uint16_t alt = m_altMask ? m_altMask : KeyModifiers::Alt;
    std::uint16_t held = state & (KeyModifiers::Shift | KeyModifiers::Control);
    if (state & alt)
        held |= KeyModifiers::Alt;
    return held & ~m_modifiers;
}

void TKeyGrab::Renew()
{
    m_renewPending = false;
    if (!m_wanted)
        return;
    const TResult before = m_result;
    Grab();
    if (m_result != before)
        emit ResultChanged(m_result);
}

TKeyGrab::TResult InstallPrintScreenHook()
{
    if (!TheHook) {
        TheHook = new TKeyGrab(KeysymPrint, 0, KeyModifiers::Shift | KeyModifiers::Alt);
        TheHook->Grab();
    }
    return TheHook->Result();
}

void RemovePrintScreenHook()
{
    delete TheHook;
    TheHook = nullptr;
}

TKeyGrab* PrintScreenHook()
{
    return TheHook;
}

TKeyGrab* CreateCaptureHotkey(QObject* parent)
{
    return new TKeyGrab(KeysymF12, KeyModifiers::Control | KeyModifiers::Shift, 0, parent);
}
