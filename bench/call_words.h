// bench/call_words.h - where a recorded call's arguments lie after its opcode, by their types, for
// the recording shim and the player alike: one word for an integer, an enum or a float, two for a
// double, a quadric's slot for a quadric, four for a light's or material's vector (padded).
// Calls with other arguments (texture names made, images, a whole matrix) are laid out by hand on
// both sides.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>

template <typename T>
struct ArgumentWords;
template <>
struct ArgumentWords<GLuint> {
    static constexpr size_t count = 1;
};
template <>
struct ArgumentWords<GLint> {
    static constexpr size_t count = 1;
};
template <>
struct ArgumentWords<GLfloat> {
    static constexpr size_t count = 1;
};
template <>
struct ArgumentWords<GLdouble> {
    static constexpr size_t count = 2;
};
template <>
struct ArgumentWords<GLUquadric*> {
    static constexpr size_t count = 1;
};
template <>
struct ArgumentWords<const GLfloat*> {
    static constexpr size_t count = 4;
};

// The words of all the arguments of a call with these parameters.
template <typename... Arguments>
constexpr size_t argument_words()
{
    return (size_t{0} + ... + ArgumentWords<Arguments>::count);
}

// Where argument `index` starts, counted from the first argument's word.
template <size_t index, typename... Arguments>
constexpr size_t argument_offset()
{
    constexpr size_t counts[] = {ArgumentWords<Arguments>::count..., 0};
    size_t at = 0;
    for (size_t i = 0; i < index; ++i) at += counts[i];
    return at;
}
