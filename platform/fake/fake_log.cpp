// platform/fake/fake_log.cpp - the fake's call and message log.
#include <cstdio>

#include "platform/fake/fake_internal.h"

namespace {

// Keeps one growing list of calls and messages, in the order they began, and answers the tests'
// questions about it. The trace functions append an entry when a call or message starts and hand
// back its index as a note. The matching result function later uses that note to complete the
// entry, so whatever was logged in between stands after the line that caused it. Notes are plain
// positions in the list, so clear the log between calls, not during one.
std::vector<FakeLogEntry> entries;
// Only reported through native_traces_calls; native_trace_call appends whatever this says.
bool call_tracing = true;

// clang-format off
const struct {
    UINT message;
    const char* name;
} message_names[] = {
    {WM_CREATE, "WM_CREATE"},
    {WM_DESTROY, "WM_DESTROY"},
    {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"},
    {WM_ACTIVATE, "WM_ACTIVATE"},
    {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_KILLFOCUS, "WM_KILLFOCUS"},
    {WM_CLOSE, "WM_CLOSE"},
    {WM_QUIT, "WM_QUIT"},
    {WM_QUERYOPEN, "WM_QUERYOPEN"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
    {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
    {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
    {WM_NCCREATE, "WM_NCCREATE"},
    {WM_NCDESTROY, "WM_NCDESTROY"},
    {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
    {WM_NCACTIVATE, "WM_NCACTIVATE"},
    {WM_KEYDOWN, "WM_KEYDOWN"},
    {WM_KEYUP, "WM_KEYUP"},
    {WM_CHAR, "WM_CHAR"},
    {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
    {WM_SYSKEYUP, "WM_SYSKEYUP"},
    {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_USER, "WM_USER"},
};
// clang-format on

bool starts_with(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix does not match; an empty prefix matches every text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string fake_hex(uintptr_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string fake_message_name(UINT message)
{
    for (const auto& known : message_names) {
        if (known.message == message) return known.name;
    }
    // Unlisted messages get at least four hex digits: 0x113 becomes "WM_0x0113".
    char text[16];
    std::snprintf(text, sizeof text, "WM_0x%04x", message);
    return text;
}

bool native_traces_calls()
{
    return call_tracing;
}

void fake_set_call_tracing(bool on)
{
    call_tracing = on;
}

int native_trace_call(const char* text)
{
    // The false and the zeros mark a call, which has no message fields.
    entries.push_back(FakeLogEntry{text, false, 0, 0, 0, 0, 0});
    return static_cast<int>(entries.size()) - 1;
}

void native_trace_result(int note, const char* result)
{
    if (note >= 0 && note < static_cast<int>(entries.size()))
        entries[note].text += std::string(" -> ") + result;
}

// Logged on delivery, so messages sent from inside a procedure follow the one that sent them.
int native_trace_message(const void*, unsigned int message, unsigned long long wparam, long long lparam,
                         int depth)
{
    // Packed values stay packed: a WM_SIZE to 640x480 reads "WM_SIZE w=0x0 l=0x1e00280".
    std::string text = fake_message_name(message) + " w=" + fake_hex(wparam) +
                       " l=" + fake_hex(static_cast<uintptr_t>(lparam));
    entries.push_back(FakeLogEntry{text, true, message, static_cast<WPARAM>(wparam),
                                   static_cast<LPARAM>(lparam), 0, depth});
    return static_cast<int>(entries.size()) - 1;
}

void native_trace_message_result(int note, long long result)
{
    // The result goes into both the field and the text, so an out-of-range note must leave before
    // the entry is touched.
    if (note < 0 || note >= static_cast<int>(entries.size())) return;
    FakeLogEntry& entry = entries[note];
    entry.result = static_cast<LRESULT>(result);
    entry.text +=
        " -> " + std::to_string(static_cast<long long>(result)) + " depth " + std::to_string(entry.depth);
}

const std::vector<FakeLogEntry>& fake_log()
{
    return entries;
}

std::vector<std::string> fake_log_lines()
{
    std::vector<std::string> lines;
    for (const FakeLogEntry& entry : entries) lines.push_back(entry.text);
    return lines;
}

std::string fake_log_dump()
{
    std::string dump;
    for (const FakeLogEntry& entry : entries) dump += entry.text + "\n";
    return dump;
}

bool fake_log_has_in_order(std::initializer_list<std::string> prefixes)
{
    auto wanted = prefixes.begin();
    for (const FakeLogEntry& entry : entries) {
        if (wanted == prefixes.end()) break;
        // An entry uses up at most one prefix, so naming a prefix twice needs two entries. Other
        // entries may lie between: a log of A, B, C satisfies {A, C} but not {C, A}.
        if (starts_with(entry.text, *wanted)) ++wanted;
    }
    return wanted == prefixes.end();
}

int fake_log_count(const std::string& prefix)
{
    int count = 0;
    // Prefixes match loosely: "SetPixelFormat 1" also counts "SetPixelFormat 12".
    for (const FakeLogEntry& entry : entries) count += starts_with(entry.text, prefix) ? 1 : 0;
    return count;
}

void fake_log_clear()
{
    entries.clear();
    // The native operations are a separate list, emptied here too so both start afresh together.
    fake_native_log_clear();
}
