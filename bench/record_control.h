// bench/record_control.h - the one call from the program hooks into the recording shim; weak, so
// the measured binary (no shim) links without it.
#pragma once

// Called after every swap; the shim marks frame boundaries and writes the list after swap 3.
__attribute__((weak)) void record_swap_done(int swap_number, const char* path);
