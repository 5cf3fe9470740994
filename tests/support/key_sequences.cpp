// tests/support/key_sequences.cpp - see key_sequences.h. The keyboard is modelled as SDL reports
// it to the backend: keys pressed and released reach the window only while it has the keyboard
// (focused, not minimised); when it loses the keyboard, every key it holds is released to it
// first; when it gets the keyboard back, the modifiers still held go down again. What the window
// was told is down is what its key table must say. System keys (Alt, F10) are left out: their
// messages go to DefWindowProcA, as on Windows, and the program's table never sees them. Half the
// sequences deliver as SDL's backend does, from inside the poll; the other half as a web page
// does, from its callbacks while the program waits, which the core keeps for the next poll.
#include "tests/support/key_sequences.h"

#include <cstdio>

#include "app/main_loop.h"
#include "app/render_window.h"
#include "platform/core/core_view.h"
#include "platform/fake/fake_control.h"
#include "tests/unit/program_state.h"

namespace {

const int keys[] = {'A', 'B', 'D', 'F',      'H',        'L',      'T',     'Q',
                    'Z', '0', '9', VK_SHIFT, VK_CONTROL, VK_SPACE, VK_LEFT, VK_RETURN};
const int key_count = sizeof keys / sizeof keys[0];

struct Sequence {
    const uint8_t* data;
    size_t size;
    size_t next;
    bool pressed[key_count];    // the keyboard
    bool delivered[key_count];  // what the window has been told is down
    bool focused, minimised;
    bool f1_down;    // F1 went down for a re-creation; it comes up at the next step
    int ending;      // 0 while bytes remain; then: give the keyboard back, release, Esc
    uint32_t noise;  // a burst's keys
    long events;     // native events queued so far
    std::string failure;
};

Sequence sequence;

int next_byte()
{
    return sequence.next < sequence.size ? sequence.data[sequence.next++] : -1;
}

uint32_t next_noise()
{
    uint32_t x = sequence.noise;  // xorshift32
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return sequence.noise = x;
}

bool has_keyboard()
{
    return sequence.focused && !sequence.minimised;
}

void deliver_key(int index, bool down, bool repeat)
{
    fake_key(keys[index], down, repeat);
    sequence.delivered[index] = down;
    ++sequence.events;
}

// A key going down, repeating or coming up on the keyboard, and what the window hears of it.
void press(int index, bool repeat)
{
    sequence.pressed[index] = true;
    if (has_keyboard()) deliver_key(index, true, repeat && sequence.delivered[index]);
}

void release(int index)
{
    sequence.pressed[index] = false;
    if (has_keyboard() && sequence.delivered[index]) deliver_key(index, false, false);
}

void toggle(int index, bool repeat)
{
    if (!sequence.pressed[index])
        press(index, false);
    else if (repeat)
        press(index, true);
    else
        release(index);
}

void release_delivered()
{
    for (int i = 0; i < key_count; ++i) {
        if (sequence.delivered[i]) deliver_key(i, false, false);
    }
}

void regain_keyboard()
{
    sequence.focused = true;
    sequence.minimised = false;
    for (int i = 0; i < key_count; ++i) {
        bool modifier = keys[i] == VK_SHIFT || keys[i] == VK_CONTROL;
        if (modifier && sequence.pressed[i] && !sequence.delivered[i]) deliver_key(i, true, false);
    }
}

void check_key_table()
{
    if (!sequence.failure.empty()) return;
    for (int i = 0; i < key_count; ++i) {
        if (key_down[keys[i]] == sequence.delivered[i]) continue;
        char text[160];
        std::snprintf(text, sizeof text,
                      "after %ld events (byte %zu): key 0x%02X is %s in the key table, "
                      "%s on the keyboard",
                      sequence.events, sequence.next, keys[i], key_down[keys[i]] ? "down" : "up",
                      sequence.delivered[i] ? "down" : "up");
        sequence.failure = text;
        return;
    }
}

// One step of the sequence, each time the program has found its queue empty (its frame step
// follows, so a key that went down here is seen by it, and F1 switches there).
void step()
{
    if (sequence.ending == 4) return;  // Esc is on its way
    check_key_table();
    if (sequence.f1_down) {
        // The switch has run in the frame step after F1 went down; the new window has the keyboard.
        fake_key(VK_F1, false);
        sequence.f1_down = false;
        return;
    }
    int op = next_byte();
    if (op < 0) {
        // Out of bytes: the window gets the keyboard back, every key comes up, then Esc.
        if (sequence.ending == 0) {
            sequence.ending = 1;
            if (sequence.minimised) fake_restore();
            if (!sequence.focused) fake_focus_gain();
            regain_keyboard();
        } else if (sequence.ending == 1) {
            sequence.ending = 2;
            for (int i = 0; i < key_count; ++i) {
                if (sequence.pressed[i]) release(i);
            }
        } else {
            sequence.ending = 4;
            fake_key(VK_ESCAPE, true);
        }
        return;
    }
    switch (op % 12) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
        int key = next_byte();
        if (key >= 0) toggle(key % key_count, (key / key_count) % 3 == 0);
        break;
    }
    case 5: {
        // A burst of key events at once: up to 1,024, or from 10,000 to 18,128, more than the
        // input queue holds.
        int size = next_byte();
        if (size < 0) size = 0;
        sequence.noise = static_cast<uint32_t>(size + 1) * 2654435761u ^ static_cast<uint32_t>(sequence.next);
        if (sequence.noise == 0) sequence.noise = 1;
        long count = size & 0x80 ? 10000L + (size & 0x7F) * 64L : (size + 1) * 8L;
        for (long i = 0; i < count; ++i) {
            uint32_t noise = next_noise();
            toggle(static_cast<int>(noise % key_count), (noise >> 8) % 4 == 0);
        }
        break;
    }
    case 6:
        if (sequence.minimised) break;
        release_delivered();  // the focus goes: the window's keys come up first
        fake_focus_loss();
        sequence.focused = false;
        break;
    case 7:
        if (sequence.minimised) break;
        fake_focus_gain();
        regain_keyboard();
        break;
    case 8:
        if (sequence.minimised) break;
        if (sequence.focused) release_delivered();
        fake_minimise();
        sequence.minimised = true;
        sequence.focused = false;
        break;
    case 9:
        if (!sequence.minimised) break;
        fake_restore();
        regain_keyboard();
        break;
    case 10:
        // F1: the window is destroyed and made again in the other mode; held keys stay down.
        if (!has_keyboard()) break;
        fake_key(VK_F1, true);
        sequence.f1_down = true;
        break;
    default: break;  // a frame step without input
    }
}

}  // namespace

std::string run_key_sequence(const uint8_t* data, size_t size)
{
    reset_program_state();
    sequence = Sequence{};
    sequence.data = data;
    sequence.size = size;
    sequence.focused = true;
    // The desktop shows another mode than the full-screen one, so a mode left changed shows.
    fake_set_display_modes({{1024, 768, 24}, {640, 480, 16}});
    int first = next_byte();
    fake_answer_boxes({first % 2 == 0 ? IDYES : IDNO});
    fake_deliver_at_once((first >> 1) % 2 != 0);
    fake_set_frame_cap(static_cast<int>(size) * 2 + 100);
    fake_on_idle([](int) { step(); });
    WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW);
    fake_on_idle(nullptr);
    std::string& failure = sequence.failure;
    if (failure.empty() && sequence.ending != 4) failure = "the program ended before the sequence did";
    if (failure.empty() && core_view().window_count != 0)
        failure = std::to_string(core_view().window_count) + " window(s) left after the end";
    if (failure.empty() && (core_view().context_count != 0 || core_view().current_context != nullptr))
        failure = std::to_string(core_view().context_count) + " GL context(s) left after the end";
    if (failure.empty() && fake_class_registered("OpenGL")) failure = "the window class is still registered";
    if (failure.empty() && (core_view().display_mode_changed || fake_current_mode().width != 1024))
        failure = "the display mode was left changed";
    if (failure.empty() && fake_unused_box_answers() != 0) failure = "the start question was not asked";
    if (failure.empty() && fake_boxes().size() != 1) failure = "a message box besides the start question";
    return failure;
}
