/* bare_sdl_recreate - the soak's baseline: what SDL2 and Mesa alone grow by when a program
 * destroys and re-creates its window and GL context again and again. Same requests as
 * nightwalk's layer makes (640 x 480, RGB 5/6/5, 16-bit depth, double-buffered, alternately
 * windowed and full screen in the 640 x 480 mode), a few frames per context, nothing else.
 *   bare_sdl_recreate [RECREATIONS [FRAMES_PER_CONTEXT]]     (defaults 200 and 50)
 * Prints "memory <recreations so far> <VmRSS kB> <VmHWM kB>" after the first creation and after
 * every 10th re-creation, the middle one and the last, then "done". Exit 1 on any SDL failure. */
#include <SDL.h>
#include <SDL_opengl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static long status_field_kb(const char* name)
{
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    long value = -1;
    size_t length = strlen(name);
    while (status != NULL && fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, name, length) == 0 && line[length] == ':') {
            value = strtol(line + length + 1, NULL, 10);
        }
    }
    if (status != NULL) {
        fclose(status);
    }
    return value;
}

static int fail(const char* what)
{
    fprintf(stderr, "bare_sdl_recreate: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    return 1;
}

/* A frame with a little immediate-mode drawing, so that each context really renders. */
static void draw_frame(SDL_Window* window, int frame)
{
    glClearColor(0.0f, 0.0f, (float)(frame % 64) / 64.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glColor3f(1.0f, 0.5f, 0.2f);
    glVertex3f(-0.5f, -0.5f, 0.0f);
    glVertex3f(0.5f, -0.5f, 0.0f);
    glVertex3f(0.0f, 0.5f, 0.0f);
    glEnd();
    SDL_GL_SwapWindow(window);
}

int main(int argc, char** argv)
{
    int recreations = argc > 1 ? atoi(argv[1]) : 200;
    int frames = argc > 2 ? atoi(argv[2]) : 50;
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return fail("SDL_Init");
    }
    for (int i = 0; i <= recreations; ++i) {
        int full_screen = i % 2 == 1;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0); /* as the layer: SDL 3's reset asks for 8 bits */
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Uint32 flags = SDL_WINDOW_OPENGL |
                       (full_screen ? SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE);
        SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 640, 480, flags);
        if (window == NULL) {
            return fail("SDL_CreateWindow");
        }
        if (full_screen) {
            SDL_DisplayMode mode = {SDL_PIXELFORMAT_RGB565, 640, 480, 0, NULL};
            if (SDL_SetWindowDisplayMode(window, &mode) != 0) {
                return fail("SDL_SetWindowDisplayMode");
            }
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context == NULL) {
            return fail("SDL_GL_CreateContext");
        }
        for (int f = 0; f < frames; ++f) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            draw_frame(window, f);
        }
        if (i % 10 == 0 || i == recreations / 2 || i == recreations) {
            printf("memory %d %ld %ld\n", i, status_field_kb("VmRSS"), status_field_kb("VmHWM"));
            fflush(stdout);
        }
        SDL_GL_MakeCurrent(NULL, NULL);
        SDL_GL_DeleteContext(context);
        if (full_screen) {
            SDL_SetWindowFullscreen(window, 0);
        }
        SDL_DestroyWindow(window);
    }
    printf("done\n");
    SDL_Quit();
    return 0;
}
