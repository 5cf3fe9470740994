// platform/gles2/gles2_matrix.cpp - the modelview and projection stacks, the GL 1.1 matrix calls
// and GLU's perspective and look-at, in single precision as GL keeps its matrices.
#include <cmath>

#include "platform/gles2/gles2_internal.h"

namespace gles2 {

// Matrices are sixteen floats in column-major order: element (row, column) is m[column * 4 + row],
// and a translation sits in m[12] to m[14]. The calls that build a matrix pass it to
// multiply_current, which multiplies it onto the right of the current stack's top, so the
// transformation given last acts first on a vertex. matrix_mode chooses the stack, whose top is
// entries[depth - 1], so depth must stay at least 1. Loading, multiplying and popping step
// matrix_serial; a push only duplicates the top and leaves it alone.
Mat4 identity()
{
    Mat4 r = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    return r;
}

// The product is gathered in a local, so a caller may store it back over a or b, as
// multiply_current does.
Mat4 multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int c = 0; c < 4; c++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    }
    return r;
}

Vec4 transform(const Mat4& m, const Vec4& v)
{
    Vec4 r;
    for (int row = 0; row < 4; row++) {
        r.v[row] = m.m[row] * v.v[0] + m.m[4 + row] * v.v[1] + m.m[8 + row] * v.v[2] + m.m[12 + row] * v.v[3];
    }
    return r;
}

// Normals go through the inverse transpose; a singular matrix leaves them as they are.
void normal_matrix(const Mat4& m, float out[9])
{
    // Widening to double before the products are subtracted keeps digits that float would lose
    // when they nearly cancel.
    auto at = [&m](int row, int column) { return static_cast<double>(m.m[column * 4 + row]); };
    double cofactor[3][3];
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            // Taking the indices cyclically builds the cofactor's sign in. For r = 0, c = 1 it
            // gives at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2), already the negated minor.
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cofactor[r][c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
        }
    }
    // A uniform scale of 2 has diagonal cofactors of 4 and a determinant of 8, so out gets 0.5
    // there: normals come out shortened, and the vertex shader restores their length only when
    // u_normalize is set.
    double det = at(0, 0) * cofactor[0][0] + at(0, 1) * cofactor[0][1] + at(0, 2) * cofactor[0][2];
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            // (inverse)^T = cofactor / det; column-major element (r, c) at c * 3 + r.
            double value = det != 0 ? cofactor[r][c] / det : (r == c ? 1.0 : 0.0);
            out[c * 3 + r] = static_cast<float>(value);
        }
    }
}

MatrixStack& current_stack(Gles2Context& context)
{
    return context.matrix_mode == GL_PROJECTION ? context.projection : context.modelview;
}

void multiply_current(Gles2Context& context, const Mat4& m)
{
    MatrixStack& stack = current_stack(context);
    // After a translation by 5 in x, multiplying by a scale of 2 takes x = 1 to 2 * 1 + 5 = 7.
    stack.entries[stack.depth - 1] = multiply(stack.entries[stack.depth - 1], m);
    context.matrix_serial++;
}

}  // namespace gles2

using gles2::Mat4;

namespace {

Mat4 translation(float x, float y, float z)
{
    Mat4 r = gles2::identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

void normalize3(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0) return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

// out must not be the same array as a or b, since its elements are written while the inputs are
// still being read.
void cross3(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void gles2::impl_glMatrixMode(Gles2Context& context, GLenum mode)
{
    // The texture matrix is never set by the program: it stays the identity.
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) return gles2::raise(context, GL_INVALID_ENUM);
    context.matrix_mode = mode;
}

void gles2::impl_glLoadIdentity(Gles2Context& context)
{
    gles2::MatrixStack& stack = gles2::current_stack(context);
    stack.entries[stack.depth - 1] = gles2::identity();
    context.matrix_serial++;
}

void gles2::impl_glPushMatrix(Gles2Context& context)
{
    gles2::MatrixStack& stack = gles2::current_stack(context);
    // Tested before the copy, so the highest index written is stack_limit - 1.
    if (stack.depth == gles2::stack_limit) return gles2::raise(context, GL_STACK_OVERFLOW);
    stack.entries[stack.depth] = stack.entries[stack.depth - 1];
    stack.depth++;
}

void gles2::impl_glPopMatrix(Gles2Context& context)
{
    gles2::MatrixStack& stack = gles2::current_stack(context);
    // The bottom entry is never popped; at depth 0 the top's index would be -1.
    if (stack.depth == 1) return gles2::raise(context, GL_STACK_UNDERFLOW);
    stack.depth--;
    context.matrix_serial++;
}

void gles2::impl_glTranslatef(Gles2Context& context, GLfloat x, GLfloat y, GLfloat z)
{
    gles2::multiply_current(context, translation(x, y, z));
}

void gles2::impl_glScalef(Gles2Context& context, GLfloat x, GLfloat y, GLfloat z)
{
    Mat4 r = gles2::identity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    gles2::multiply_current(context, r);
}

// A rotation by angle degrees about the axis (x, y, z), normalised; a null axis changes nothing.
void gles2::impl_glRotatef(Gles2Context& context, GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    float axis[3] = {x, y, z};
    // With a zero axis the formula below would leave just the cosine on the diagonal, scaling the
    // scene instead of keeping it.
    if (axis[0] == 0 && axis[1] == 0 && axis[2] == 0) return;
    normalize3(axis);
    double radians = angle * 3.14159265358979323846 / 180.0;
    float s = static_cast<float>(std::sin(radians)), c = static_cast<float>(std::cos(radians));
    float one_c = 1 - c, ax = axis[0], ay = axis[1], az = axis[2];
    Mat4 r = gles2::identity();
    // For 90 degrees about z, s = 1 and c is about 0, so m[1] = 1 and m[4] = -1: (1, 0, 0) turns
    // to (0, 1, 0).
    r.m[0] = ax * ax * one_c + c;
    r.m[1] = ay * ax * one_c + az * s;
    r.m[2] = ax * az * one_c - ay * s;
    r.m[4] = ax * ay * one_c - az * s;
    r.m[5] = ay * ay * one_c + c;
    r.m[6] = ay * az * one_c + ax * s;
    r.m[8] = ax * az * one_c + ay * s;
    r.m[9] = ay * az * one_c - ax * s;
    r.m[10] = az * az * one_c + c;
    gles2::multiply_current(context, r);
}

void gles2::impl_glMultMatrixf(Gles2Context& context, const GLfloat* m)
{
    Mat4 r;
    for (int i = 0; i < 16; i++) r.m[i] = m[i];
    gles2::multiply_current(context, r);
}

// The documented frustum: cot(fovy / 2) over the aspect, computed in double; a degenerate one
// (no depth range, no angle, no aspect) changes nothing.
void gles2::impl_gluPerspective(Gles2Context& context, GLdouble fovy, GLdouble aspect, GLdouble z_near,
                                GLdouble z_far)
{
    double half = fovy / 2 * 3.14159265358979323846 / 180;
    double depth = z_far - z_near;
    double sine = std::sin(half);
    // These three are divisors below, so they are tested first.
    if (depth == 0 || sine == 0 || aspect == 0) return;
    double f = std::cos(half) / sine;
    Mat4 r = gles2::identity();
    r.m[0] = static_cast<float>(f / aspect);
    r.m[5] = static_cast<float>(f);
    // With near 1 and far 3, m[10] = -2 and m[14] = -3: eye z = -1 gives -1 / 1 = -1 and z = -3
    // gives 3 / 3 = 1 after the divide by w.
    r.m[10] = static_cast<float>(-(z_far + z_near) / depth);
    // This makes clip w equal to minus eye z, which needs the identity's 1 in m[15] cleared as
    // well.
    r.m[11] = -1;
    r.m[14] = static_cast<float>(-2 * z_near * z_far / depth);
    r.m[15] = 0;
    gles2::multiply_current(context, r);
}

// The documented viewing matrix: rows side, up and minus forward, then minus the eye.
void gles2::impl_gluLookAt(Gles2Context& context, GLdouble eye_x, GLdouble eye_y, GLdouble eye_z,
                           GLdouble center_x, GLdouble center_y, GLdouble center_z, GLdouble up_x,
                           GLdouble up_y, GLdouble up_z)
{
    float forward[3] = {static_cast<float>(center_x - eye_x), static_cast<float>(center_y - eye_y),
                        static_cast<float>(center_z - eye_z)};
    float up[3] = {static_cast<float>(up_x), static_cast<float>(up_y), static_cast<float>(up_z)};
    float side[3];
    normalize3(forward);
    cross3(forward, up, side);
    normalize3(side);
    // The given up need not be perpendicular to forward; it is replaced by one that is, of unit
    // length because side and forward already are.
    cross3(side, forward, up);
    Mat4 r = gles2::identity();
    for (int i = 0; i < 3; i++) {
        r.m[i * 4 + 0] = side[i];
        r.m[i * 4 + 1] = up[i];
        r.m[i * 4 + 2] = -forward[i];
    }
    gles2::multiply_current(context, r);
    // Multiplied in second so that it acts first: vertices are moved relative to the eye, then
    // rotated. Swapped, the eye's offset would be taken along the rotated axes.
    gles2::multiply_current(context, translation(static_cast<float>(-eye_x), static_cast<float>(-eye_y),
                                                 static_cast<float>(-eye_z)));
}
