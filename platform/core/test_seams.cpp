// platform/core/test_seams.cpp - the defaults of the test seams of platform/native.h: no call
// fails and nothing is traced. They are weak, so a test backend (platform/fake) that defines a
// seam replaces its default and a backend for a real system defines none of them.
#include "platform/native.h"

extern "C" {

__attribute__((weak)) bool native_fails(const char*, long*)
{
    return false;
}

__attribute__((weak)) bool native_traces_calls(void)
{
    return false;
}

__attribute__((weak)) int native_trace_call(const char*)
{
    return -1;
}

__attribute__((weak)) void native_trace_result(int, const char*) {}

__attribute__((weak)) int native_trace_message(const void*, unsigned int, unsigned long long, long long, int)
{
    return -1;
}

__attribute__((weak)) void native_trace_message_result(int, long long) {}

}  // extern "C"
