#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <vector>

// A key taken from every other X client: passive grabs on the root windows of every keycode
// that produces the key, for the required modifiers plus every combination of the optional
// ones and of the lock masks (CapsLock, NumLock, ScrollLock as the live keymap has them).
// Presses are swallowed; Activated is emitted once per release, however long the key is held,
// with the modifiers held at its press or at its release beyond the ones the grab requires
// (KeyModifiers bits): people let go of the modifier and the key in either order.
// The grabs follow keyboard mapping changes. Needs the X11 platform of QGuiApplication.
class TKeyGrab : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum class TResult {
        grGrabbed,     // every combination is ours
        grTaken,       // another client holds one of them; nothing of the key is grabbed
        grUnavailable  // no X11 connection, no keycode produces the key, or the server refused
    };

    // keysym is an X keysym; modifiers and optionalModifiers are X modifier masks.
    TKeyGrab(std::uint32_t keysym, std::uint16_t modifiers, std::uint16_t optionalModifiers,
             QObject* parent = nullptr);
    ~TKeyGrab() override;

    TResult Grab();
    void Ungrab();
    TResult Result() const { return m_result; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void Activated(std::uint16_t modifiers);
    void ResultChanged(TKeyGrab::TResult result); // after a mapping change renewed the grabs

private:
    struct TGrab
    {
        std::uint32_t root;
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };
    bool IsOurKey(std::uint32_t window, std::uint8_t keycode, std::uint16_t state) const;
    void Renew();
    std::uint16_t HeldModifiers(std::uint16_t state) const;
    void ReleaseGrabs();

    std::uint32_t m_keysym;
    std::uint16_t m_modifiers;
    std::uint16_t m_optional;
    std::uint16_t m_locks = 0;
    std::uint16_t m_liveModifiers = 0; // m_modifiers and m_optional with Alt where the keymap has it
    std::uint16_t m_liveOptional = 0;
    std::uint16_t m_altMask = 0; // the modifier bits the keymap gives Alt
    std::vector<TGrab> m_grabs;
    TResult m_result = TResult::grUnavailable;
    bool m_down = false;
    std::uint8_t m_downKeycode = 0;
    std::uint16_t m_downState = 0; // the modifiers at the first press
    bool m_renewPending = false;
    bool m_wanted = false; // Grab was asked for and Ungrab not since
    std::uint8_t m_xkbEvent = 0;
};

// The Print Screen trigger: Print, alone or with Shift or Alt, in any lock state; Ctrl+Print
// stays with the focused client. One process-wide instance.
TKeyGrab::TResult InstallPrintScreenHook();
void RemovePrintScreenHook();
TKeyGrab* PrintScreenHook(); // null when not installed

// Ctrl+Shift+F12, the trigger of hotkey mode.
TKeyGrab* CreateCaptureHotkey(QObject* parent);

// The X modifier masks callers pass above; Alt stands for whichever modifier the keymap gives Alt.
namespace KeyModifiers {
constexpr std::uint16_t Shift = 1 << 0;
constexpr std::uint16_t Control = 1 << 2;
constexpr std::uint16_t Alt = 1 << 3; // Mod1
}
