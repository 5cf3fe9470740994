// bench/callgrind_span.h - exact instruction counts of chosen spans: with NWBENCH_CG_SPANS set
// (under valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no), callgrind collects
// only between a span's begin and end, and each span is dumped as a part of its own.
#pragma once

#include <valgrind/callgrind.h>

#include <cstdlib>

inline bool callgrind_spans()
{
    static const bool wanted = std::getenv("NWBENCH_CG_SPANS") != nullptr;
    return wanted;
}

inline bool& callgrind_span_open()
{
    static bool open = false;
    return open;
}

inline void callgrind_span_begin()
{
    if (!callgrind_spans() || callgrind_span_open()) return;
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    callgrind_span_open() = true;
}

// Ends the open span (none open: nothing).
inline void callgrind_span_end(const char* name)
{
    if (!callgrind_spans() || !callgrind_span_open()) return;
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name);
    callgrind_span_open() = false;
}
