// scene/key_down.cpp - the key table, below both of its users.
#include "scene/key_down.h"

bool key_down[256] = {};
