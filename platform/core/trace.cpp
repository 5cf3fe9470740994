// platform/core/trace.cpp - the texts a test backend's trace receives. Formatted on the stack, so a
// traced call allocates nothing here, and only for a backend that takes them: a desktop backend's
// calls (SwapBuffers every frame) format nothing.
#include <cstdarg>
#include <cstdio>

#include "platform/core/core.h"

int trace_call(const char* format, ...)
{
    if (!native_traces_calls()) return -1;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return native_trace_call(text);
}

void trace_result(int note, const char* format, ...)
{
    if (!native_traces_calls()) return;
    char text[64];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    native_trace_result(note, text);
}

const char* handle_text(const void* handle, char (&buffer)[24])
{
    if (!native_traces_calls()) return "";
    if (handle == nullptr) return "NULL";
    std::snprintf(buffer, sizeof buffer, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    return buffer;
}
