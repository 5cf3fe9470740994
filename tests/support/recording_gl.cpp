// tests/support/recording_gl.cpp - the recording GL's contexts, call log, faults and the
// inspection API. The GL entry points live in recording_gl_state.cpp and recording_gl_draw.cpp.
#include "tests/support/recording_gl_internal.h"

#include <cstdio>
#include <cstring>

// Each GL entry point starts in enter_array, which logs the call and then hands back the current
// context, or null when the call must change nothing. Contexts outlive the log: rec_clear_log
// empties the calls, primitives and faults together and restarts the frame numbers, while GL state
// stays until the context is deleted or rec_reset runs. A std::map keeps its elements in place, so
// a RecContext pointer survives the creation of other contexts.
static std::map<int, RecContext> contexts;        // live contexts by id
static int next_context_id = 1;                   // ids are never reused
static int current_id = 0;                        // 0: none current
static std::vector<RecCall> calls;                // since the last rec_clear_log
static std::vector<RecPrimitive> primitive_list;  // since the last rec_clear_log
static std::vector<std::string> fault_lines;      // since the last rec_clear_log
static int frame_number = -1;                     // glClear calls since the last clear, minus 1
static RecMat4 marker_inv = rec_identity();       // inverse of the marker frame
static RecContext* handled_context = nullptr;     // that of the call being handled

// Starts with one identity matrix, so top(), which reads stack.back(), has an element to return
// from the start.
static RecStack new_stack(size_t limit)
{
    RecStack s;
    s.stack.push_back(rec_identity());
    s.limit = limit;
    return s;
}

// GL's initial state, as a new context has it (Mesa's stack limits).
static RecContext initial_context(int id)
{
    // Value-initialisation zeroes every field, so only defaults other than zero strictly need
    // setting below; viewport, hints and counters rely on this.
    RecContext c{};
    c.id = id;
    c.enabled.insert(GL_DITHER);
    c.active_unit = 0;
    for (RecUnit& u : c.units) u = RecUnit{false, 0, {0, 0, 0, 1}};
    RecTexture t{};
    t.min_filter = GL_NEAREST_MIPMAP_LINEAR;
    t.mag_filter = GL_LINEAR;
    t.wrap_s = t.wrap_t = GL_REPEAT;
    c.textures[0] = t;
    c.next_texture_name = 1;
    c.color = {1, 1, 1, 1};
    c.normal = {0, 0, 1, 0};
    c.matrix_mode = GL_MODELVIEW;
    c.modelview = new_stack(32);
    c.projection = new_stack(32);
    c.texture_matrix[0] = c.texture_matrix[1] = new_stack(10);
    for (int i = 0; i < 8; i++) {
        RecLight& l = c.lights[i];
        l.ambient = {0, 0, 0, 1};
        // Only light 0 starts with white diffuse and specular; the other seven start black, as GL
        // specifies.
        l.diffuse = l.specular = (i == 0) ? RecVec4{1, 1, 1, 1} : RecVec4{0, 0, 0, 1};
        l.position = {0, 0, 1, 0};
    }
    c.front = RecMaterial{{0.2f, 0.2f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0};
    c.back = c.front;
    c.shade_model = GL_SMOOTH;
    c.clear_color = {0, 0, 0, 0};
    c.clear_depth = 1.0;
    c.depth_func = GL_LESS;
    c.unpack_alignment = c.pack_alignment = 4;
    c.error = GL_NO_ERROR;
    return c;
}

int rec_create_context()
{
    int id = next_context_id++;
    contexts[id] = initial_context(id);
    return id;
}

void rec_make_current(int context_id)
{
    // An id that is not live, such as a deleted one, leaves no context current, so enter_array can
    // index the map without creating an entry by accident.
    current_id = contexts.count(context_id) ? context_id : 0;
}

void rec_delete_context(int context_id)
{
    contexts.erase(context_id);
    if (current_id == context_id) current_id = 0;
}

int rec_current_context()
{
    return current_id;
}

namespace recgl {

// The call is logged before any check, so ignored and refused calls still show up in rec_calls()
// and the counts. Arguments past the tenth are dropped, the size of RecCall::args.
RecContext* enter_array(const char* name, const double* args, int count, bool outside_begin)
{
    RecCall call;
    call.name = name;
    call.context = current_id;
    call.frame = frame_number;
    call.argc = count < 10 ? count : 10;
    for (int i = 0; i < call.argc; i++) call.args[i] = args[i];
    calls.push_back(call);
    // Cleared before the checks, so call_context() gives null for a refused call instead of the
    // context of the call before it.
    handled_context = nullptr;
    if (current_id == 0) {
        fault_lines.push_back(std::string(name) + " without a current context: ignored");
        return nullptr;
    }
    RecContext* c = &contexts[current_id];
    if (outside_begin && c->in_begin) {
        raise(*c, GL_INVALID_OPERATION, name);
        return nullptr;
    }
    handled_context = c;
    return c;
}

RecContext* call_context()
{
    return handled_context;
}

// Appends to the call logged last, so enter_array must have run first: back() needs a non-empty
// log. Values beyond ten arguments are dropped.
void log_values(const GLfloat* values, int count)
{
    RecCall& call = calls.back();
    for (int i = 0; i < count && call.argc < 10; i++) call.args[call.argc++] = values[i];
}

// enter_array has already stamped the call with the old frame number, so it is stamped again to
// belong to the frame it opens. The first one after a clear is logged with -1 and ends up with 0.
void begin_frame_at_last_call()
{
    frame_number++;
    calls.back().frame = frame_number;
}

void raise(RecContext& context, GLenum error, const char* what)
{
    // The first error sticks until rec_clear_error, as GL's flag does, but later ones still add to
    // error_count and the fault lines.
    if (context.error == GL_NO_ERROR) context.error = error;
    context.error_count++;
    char line[160];
    std::snprintf(line, sizeof line, "GL error 0x%04X in %s (context %d)", error, what, context.id);
    fault_lines.push_back(line);
}

void fault(const std::string& text)
{
    fault_lines.push_back(text);
}

void begin_frame()
{
    frame_number++;
}

int current_frame()
{
    return frame_number;
}

const RecMat4& marker_inverse()
{
    return marker_inv;
}

std::vector<RecPrimitive>& primitives()
{
    return primitive_list;
}

size_t last_call_index()
{
    return calls.size() - 1;
}

}  // namespace recgl

std::string RecCall::text() const
{
    std::string s = name;
    char buf[40];
    for (int i = 0; i < argc; i++) {
        std::snprintf(buf, sizeof buf, " %g", args[i]);
        s += buf;
    }
    return s;
}

const RecContext& rec_state()
{
    // Shared by all lookups without a current context, so callers can read GL's defaults through
    // the reference without a null check.
    static RecContext none = initial_context(0);
    auto it = contexts.find(current_id);
    return it == contexts.end() ? none : it->second;
}

const RecContext* rec_context(int context_id)
{
    auto it = contexts.find(context_id);
    return it == contexts.end() ? nullptr : &it->second;
}

void rec_clear_error()
{
    auto it = contexts.find(current_id);
    if (it != contexts.end()) it->second.error = GL_NO_ERROR;
}

bool RecContext::is_enabled(GLenum cap) const
{
    if (cap == GL_TEXTURE_2D) return units[active_unit].texture_2d;
    return enabled.count(cap) != 0;
}

const RecTexture* RecContext::texture(GLuint name) const
{
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : &it->second;
}

const RecTexture* RecContext::bound(int unit) const
{
    return texture(units[unit].binding);
}

const std::vector<RecPrimitive>& rec_primitives()
{
    return primitive_list;
}

// The pointers lead into primitive_list itself, so they hold only until another primitive is
// recorded or the log is cleared.
std::vector<const RecPrimitive*> rec_primitives_of(GLenum mode, int frame)
{
    std::vector<const RecPrimitive*> found;
    for (const RecPrimitive& p : primitive_list)
        if (p.mode == mode && (frame == -2 || p.frame == frame)) found.push_back(&p);
    return found;
}

const std::vector<RecCall>& rec_calls()
{
    return calls;
}

void rec_clear_log()
{
    calls.clear();
    primitive_list.clear();
    fault_lines.clear();
    frame_number = -1;
}

size_t rec_count(const char* name)
{
    size_t n = 0;
    // The comparison adds 0 or 1. Names are compared as text, since equal names need not share a
    // pointer.
    for (const RecCall& c : calls) n += std::strcmp(c.name, name) == 0;
    return n;
}

size_t rec_count_in_frame(const char* name, int frame)
{
    size_t n = 0;
    for (const RecCall& c : calls) n += c.frame == frame && std::strcmp(c.name, name) == 0;
    return n;
}

int rec_frame_count()
{
    return frame_number + 1;
}

std::vector<size_t> rec_frame_starts()
{
    std::vector<size_t> starts;
    // A start is a glClear, made with a context, whose frame differs from that of the call before
    // it. With frames -1, -1, 0, 0, 1 and a glClear at each change, the result is 2 and 4. The i
    // == 0 test lets a glClear that opens the log count too.
    for (size_t i = 0; i < calls.size(); i++)
        if (calls[i].context != 0 && (i == 0 || calls[i].frame != calls[i - 1].frame))
            if (std::strcmp(calls[i].name, "glClear") == 0) starts.push_back(i);
    return starts;
}

size_t rec_count_without_context()
{
    size_t n = 0;
    for (const RecCall& c : calls) n += c.context == 0;
    return n;
}

const std::vector<std::string>& rec_faults()
{
    return fault_lines;
}

// Takes the matrix as it is now, so later modelview changes do not move the marker. With no
// current context it is the identity, the same as no marker.
void rec_set_marker()
{
    rec_set_marker_matrix(rec_state().modelview.top());
}

void rec_set_marker_matrix(const RecMat4& frame)
{
    marker_inv = rec_invert_affine(frame);
}

void rec_clear_marker()
{
    marker_inv = rec_identity();
}

// next_context_id is left running, so an id kept from before the reset cannot match a context
// created after it.
void rec_reset()
{
    contexts.clear();
    current_id = 0;
    rec_clear_log();
    rec_clear_marker();
    recgl::reset_quadrics();
    rec_require_power_of_two_textures(false);
}
