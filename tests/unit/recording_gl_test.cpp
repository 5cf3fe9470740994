// tests/unit/recording_gl_test.cpp - the recording GL itself, where a fault in it would mislead
// every other test: matrix math, per-unit state, texture records, lights, spheres, the log.
#include "tests/support/recording_gl.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A fresh recording GL with one current context.
class recording_gl : public ::testing::Test {
protected:
    // The reset must come before the context is created, as it clears what earlier tests recorded.
    // Drawing state belongs to a context, so one is made current before the test body runs.
    void SetUp() override
    {
        rec_reset();
        context = rec_create_context();
        rec_make_current(context);
    }
    // Zero stands for no context, both in rec_make_current and in rec_current_context.
    int context = 0;
};

// Compares with a tolerance because the matrix products are rounded floats. Plain numbers in the
// tests, such as names and counts, are compared exactly.
void expect_vec(const RecVec4& v, float x, float y, float z, float w)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
    EXPECT_NEAR(v.w, w, 1e-5f);
}

}  // namespace

TEST_F(recording_gl, vertex_is_kept_in_eye_and_marker_coordinates)
{
    gluLookAt(30, 1, 60, 30, 1, 59, 0, 1, 0);  // eye at (30, 1, 60) looking down -z
    glTranslatef(30, 0, 40);
    // Remembers the modelview matrix of this moment. Later vertices are also kept relative to it,
    // which removes the camera and the (30, 0, 40) shift from their coordinates.
    rec_set_marker();
    glPushMatrix();
    glTranslatef(1, 2, 3);
    glRotatef(90, 0, 1, 0);  // takes +x to -z
    glScalef(2, 2, 2);
    glBegin(GL_QUADS);
    glVertex3f(1, 0, 0);
    glVertex3f(0, 0, 1);
    glEnd();
    glPopMatrix();

    ASSERT_EQ(rec_primitives().size(), 1u);
    const RecVertex& v = rec_primitives()[0].vertices.at(0);
    expect_vec(v.object, 1, 0, 0, 1);
    // Transformations apply from the last call back: scaling gives (2, 0, 0), the rotation (0, 0,
    // -2) and the translation (1, 2, 1).
    expect_vec(v.marked, 1, 2, 1, 1);  // scene coordinates
    expect_vec(v.eye, 1, 1, -19, 1);   // camera point (31, 2, 41) seen from (30, 1, 60)
    // After glPopMatrix the modelview matrix equals the marked one again, so taking the eye
    // coordinates relative to it must give the marked coordinates.
    expect_vec(rec_relative_to(rec_state().modelview_top(), v.eye), 1, 2, 1, 1);
    expect_vec(rec_primitives()[0].vertices.at(1).marked, 3, 2, 3, 1);  // +z went to +x
    EXPECT_EQ(rec_state().modelview_depth(), 1u);
    EXPECT_EQ(rec_state().error, GLenum(GL_NO_ERROR));
}

TEST_F(recording_gl, rotation_about_a_diagonal_permutes_the_axes)
{
    // A third of a turn about (1, 1, 1) takes x to y and y to z. A transposed matrix would turn
    // the other way, and an axis that was not normalised would change the lengths.
    RecMat4 r = rec_rotation(120, 1, 1, 1);
    expect_vec(rec_transform_point(r, 1, 0, 0), 0, 1, 0, 1);
    expect_vec(rec_transform_point(r, 0, 1, 0), 0, 0, 1, 1);
}

TEST_F(recording_gl, invert_affine_undoes_a_rotated_scaled_translation)
{
    // Unequal scale factors rule out the shortcut of transposing the rotation part; only a true
    // inverse gives the identity here.
    RecMat4 m = rec_multiply(rec_translation(3, -2, 7),
                             rec_multiply(rec_rotation(37, 1, 2, 3), rec_scaling(2, 0.5f, 4)));
    RecMat4 product = rec_multiply(rec_invert_affine(m), m);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(product.m[i], rec_identity().m[i], 1e-5f) << "element " << i;
}

TEST_F(recording_gl, projection_and_look_at_keep_their_arguments_and_matrices)
{
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45.0, 640.0 / 480.0, 0.1, 100.0);
    // Back to modelview, or gluLookAt would multiply into the projection matrix.
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(30, 1, 60, 31, 1, 60, 0, 1, 0);  // looking down +x

    const RecContext& s = rec_state();
    ASSERT_TRUE(s.perspective.set);
    EXPECT_EQ(s.perspective.aspect, 640.0 / 480.0);
    EXPECT_EQ(s.perspective.z_near, 0.1);
    // The mode in force at the call is recorded too, so a test can tell when gluPerspective was
    // applied to the wrong matrix.
    EXPECT_EQ(s.perspective.matrix_mode, GLenum(GL_PROJECTION));
    const RecMat4& p = s.projection_top();
    EXPECT_NEAR(p.m[0], 1.8106601f, 1e-6f);  // cot(22.5 degrees) / aspect
    EXPECT_NEAR(p.m[5], 2.4142137f, 1e-6f);
    // Elements are stored column by column. With near 0.1 and far 100, m[10] is (far + near) /
    // (near - far) and m[14] is 2 * far * near / (near - far), that is -20 / 99.9.
    EXPECT_NEAR(p.m[10], -100.1f / 99.9f, 1e-6f);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_NEAR(p.m[14], -20.0f / 99.9f, 1e-6f);
    EXPECT_EQ(p.m[15], 0.0f);

    ASSERT_TRUE(s.look_at.set);
    EXPECT_EQ(s.look_at.center_x, 31.0);
    // Two units ahead of the eye is z = -2 in eye space. Looking down +x with y up, world +z lies
    // to the right, so the next point lands at x = 1.
    expect_vec(rec_transform_point(s.modelview_top(), 32, 1, 60), 0, 0, -2, 1);
    expect_vec(rec_transform_point(s.modelview_top(), 30, 1, 61), 1, 0, 0, 1);
}

TEST_F(recording_gl, stacks_report_overflow_and_underflow_and_stay_put)
{
    // The stack starts at depth 1, so 31 pushes fill it to 32 without an error and the next one
    // overflows without changing the depth.
    for (int i = 0; i < 31; i++) glPushMatrix();
    EXPECT_EQ(rec_state().error, GLenum(GL_NO_ERROR));
    glPushMatrix();
    EXPECT_EQ(rec_state().error, GLenum(GL_STACK_OVERFLOW));
    EXPECT_EQ(rec_state().modelview_depth(), 32u);

    // Cleared so that the error checked next can only come from the pop.
    rec_clear_error();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();  // the projection stack is separate and at depth 1
    EXPECT_EQ(rec_state().error, GLenum(GL_STACK_UNDERFLOW));
    EXPECT_EQ(rec_state().modelview_depth(), 32u);
}

TEST_F(recording_gl, texture_state_follows_the_active_unit_and_coordinates_their_calls)
{
    // A reference to the live state, so the checks below see the effect of each later call. The
    // recorded primitive, in contrast, keeps the values of its own time.
    const RecContext& s = rec_state();
    EXPECT_EQ(s.active_unit, 0);
    expect_vec(s.color, 1, 1, 1, 1);
    expect_vec(s.normal, 0, 0, 1, 0);
    expect_vec(s.units[1].texcoord, 0, 0, 0, 1);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 4);
    rec_glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(s.is_enabled(GL_TEXTURE_2D));
    glBindTexture(GL_TEXTURE_2D, 7);
    glTexCoord2f(0.25f, 0.5f);  // unit 0, although unit 1 is active
    rec_glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 1, 1);
    glColor3f(0.745f, 0.745f, 0.745f);
    glBegin(GL_POLYGON);
    glVertex3f(0, 0, 0);
    glEnd();
    // Unit 1 was never enabled, so this must change nothing; a recorder that ignored the active
    // unit would switch unit 0 off here.
    glDisable(GL_TEXTURE_2D);  // unit 1 only

    EXPECT_TRUE(s.units[0].texture_2d);
    EXPECT_EQ(s.units[0].binding, 4u);
    EXPECT_EQ(s.units[1].binding, 7u);
    const RecPrimitive& p = rec_primitives().at(0);
    EXPECT_EQ(p.mode, GLenum(GL_POLYGON));
    EXPECT_EQ(p.active_unit, 1);
    EXPECT_EQ(p.bound[0], 4u);
    EXPECT_EQ(p.bound[1], 7u);
    EXPECT_TRUE(p.texture_2d[0]);
    EXPECT_FALSE(p.texture_2d[1]);
    const RecVertex& v = p.vertices.at(0);
    expect_vec(v.texcoord[0], 0.25f, 0.5f, 0, 1);
    expect_vec(v.texcoord[1], 1, 1, 0, 1);
    expect_vec(v.color, 0.745f, 0.745f, 0.745f, 1);
}

TEST_F(recording_gl, texture_names_count_up_per_context_and_uploads_record_what_is_read)
{
    GLuint names[2];
    glGenTextures(2, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[1], 2u);
    glBindTexture(GL_TEXTURE_2D, names[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Larger than the 36 bytes of a packed 6 x 2 RGB image, because the default row alignment
    // makes the upload read 38: a first row padded from 18 to 20 bytes, then 18 more without
    // padding at the end.
    unsigned char block[40] = {};
    // The last byte of a packed image, but byte 15 of the second row when rows are 20 bytes apart.
    block[35] = 9;
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 6, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, block);

    const RecTexture* t = rec_state().texture(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->min_filter, GL_LINEAR);
    EXPECT_EQ(t->mag_filter, GL_LINEAR);  // GL's default
    EXPECT_EQ(t->unpack_alignment, 4);
    EXPECT_EQ(t->row_stride, 20u);  // 18 bytes of pixels, rounded up to 4
    EXPECT_EQ(t->bytes_read, 38u);  // past a packed 6 x 2 block of 36
    EXPECT_EQ(t->pixels.size(), 38u);
    EXPECT_EQ(t->pixels[35], 9);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 6, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, block);
    EXPECT_EQ(rec_state().texture(2)->bytes_read, 36u);
    // Uploads count for the bound texture only; name 1 was generated but never bound.
    EXPECT_EQ(rec_state().texture(1)->image_uploads, 0);

    rec_make_current(rec_create_context());
    glGenTextures(1, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(rec_state().units[0].binding, 0u);
}

TEST_F(recording_gl, light_position_is_fixed_in_eye_space_when_given)
{
    const GLfloat position[4] = {-5, 0.8f, 5, 1};
    glTranslatef(0, 0, -5);
    // The position goes through the modelview matrix in force now: z becomes 5 - 5 = 0. The later
    // translation by 100 must not move the light.
    glLightfv(GL_LIGHT2, GL_POSITION, position);
    glLoadIdentity();
    glTranslatef(100, 0, 0);
    expect_vec(rec_state().lights[2].position, -5, 0.8f, 0, 1);
    expect_vec(rec_state().lights[2].ambient, 0, 0, 0, 1);
}

TEST_F(recording_gl, sphere_is_recorded_whole_and_leaves_the_glu_normal)
{
    GLUquadric* q = gluNewQuadric();
    glTranslatef(0, 2.05f, 0.45f);
    glColor3f(0.93f, 0.9f, 0.66f);
    gluSphere(q, 0.15, 20, 20);
    gluDeleteQuadric(q);

    ASSERT_EQ(rec_primitives_of(REC_SPHERE).size(), 1u);
    // The whole sphere is one record with its centre and arguments, not the vertices GLU would
    // generate.
    const RecPrimitive& p = *rec_primitives_of(REC_SPHERE)[0];
    expect_vec(p.centre.eye, 0, 2.05f, 0.45f, 1);
    EXPECT_EQ(p.radius, 0.15);
    EXPECT_EQ(p.slices, 20);
    expect_vec(p.centre.normal, 0, 0, 1, 0);  // the normal before the sphere
    // what Mesa's GLU leaves after gluSphere(q, r, 20, 20), measured
    expect_vec(rec_state().normal, 0, 0.309017032f, -0.95105648f, 0);
    EXPECT_EQ(rec_live_quadrics(), 0);
    EXPECT_TRUE(rec_faults().empty());
}

TEST_F(recording_gl, quadric_creation_can_be_made_to_fail_and_a_null_sphere_is_a_fault)
{
    // Only the next creation fails; the one further down succeeds again.
    rec_fail_new_quadric(1);
    EXPECT_EQ(gluNewQuadric(), nullptr);
    // Drawing with a null quadric records no primitive but adds a fault, so a test can detect it.
    gluSphere(nullptr, 0.12, 20, 20);
    EXPECT_TRUE(rec_primitives().empty());
    EXPECT_EQ(rec_faults().size(), 1u);
    GLUquadric* q = gluNewQuadric();
    EXPECT_NE(q, nullptr);
    gluDeleteQuadric(q);
}

TEST_F(recording_gl, calls_without_a_context_change_nothing_and_are_logged)
{
    rec_make_current(0);
    glColor3f(0, 0, 0);
    EXPECT_EQ(rec_count_without_context(), 1u);
    EXPECT_EQ(rec_calls().back().context, 0);
    rec_make_current(context);
    // Still the initial white: the black set without a context did not leak into this one.
    expect_vec(rec_state().color, 1, 1, 1, 1);

    rec_delete_context(context);
    EXPECT_EQ(rec_current_context(), 0);
    // With no current context rec_state() still returns a state that can be read, with id 0.
    EXPECT_EQ(rec_state().id, 0);
}

TEST_F(recording_gl, glclear_starts_frames_in_the_log)
{
    glVertex3f(0, 0, 0);  // before any frame: outside glBegin, a fault
    for (int frame = 0; frame < 2; frame++) {
        // Each glClear opens a frame, numbered from 0; calls before the first belong to frame -1.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i <= frame; i++) {
            glBegin(GL_POLYGON);
            glVertex3f(0, 0, 0);
            glEnd();
        }
    }
    EXPECT_EQ(rec_frame_count(), 2);
    EXPECT_EQ(rec_count("glBegin"), 3u);
    EXPECT_EQ(rec_count_in_frame("glBegin", 1), 2u);
    EXPECT_EQ(rec_count_in_frame("glVertex3f", -1), 1u);
    // The stray vertex is entry 0 and the first clear entry 1. Begin, vertex and end fill 2 to 4,
    // so the second clear is entry 5.
    EXPECT_EQ(rec_frame_starts(), (std::vector<size_t>{1, 5}));
    EXPECT_EQ(rec_primitives_of(GL_POLYGON, 1).size(), 2u);
    // 16640 is the two clear bits added: 16384 for colour and 256 for depth.
    EXPECT_EQ(rec_calls()[1].text(), "glClear 16640");

    rec_clear_log();
    EXPECT_EQ(rec_frame_count(), 0);
    EXPECT_TRUE(rec_calls().empty());
    EXPECT_TRUE(rec_primitives().empty());
}
