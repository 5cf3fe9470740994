/* box_logger - preloaded into the program under test to record every SDL message box:
 * one line when a box is about to be shown and one with the answer, so that a test can read
 * the caption, text, icon and buttons of a box it sees on the screen. The box itself is
 * shown unchanged by SDL. Lines go to the file named by NIGHTWALK_BOX_LOG, as tab-separated
 * fields with tabs, newlines and backslashes escaped:
 *   show <TAB> title <TAB> message <TAB> flags <TAB> button:id:flags ...
 *   answer <TAB> result <TAB> button id */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*show_message_box_fn)(const SDL_MessageBoxData*, int*);

/* Writes text with \t, \n and \\ escaped so that a record stays on one line. */
static void write_escaped(FILE* log, const char* text)
{
    for (const char* c = text ? text : ""; *c != '\0'; ++c) {
        if (*c == '\n') {
            fputs("\\n", log);
        } else if (*c == '\t') {
            fputs("\\t", log);
        } else if (*c == '\\') {
            fputs("\\\\", log);
        } else {
            fputc(*c, log);
        }
    }
}

static FILE* open_log(void)
{
    const char* path = getenv("NIGHTWALK_BOX_LOG");
    return path ? fopen(path, "a") : NULL;
}

int SDL_ShowMessageBox(const SDL_MessageBoxData* data, int* button_id)
{
    /* Through memcpy: ISO C has no cast from an object pointer to a function pointer. */
    void* symbol = dlsym(RTLD_NEXT, "SDL_ShowMessageBox");
    show_message_box_fn real_show = NULL;
    memcpy(&real_show, &symbol, sizeof real_show);
    FILE* log = open_log();
    if (log != NULL) {
        fputs("show\t", log);
        write_escaped(log, data->title);
        fputc('\t', log);
        write_escaped(log, data->message);
        fprintf(log, "\t%u\t", (unsigned)data->flags);
        for (int i = 0; i < data->numbuttons; ++i) {
            fputs(i ? " " : "", log);
            write_escaped(log, data->buttons[i].text);
            fprintf(log, ":%d:%u", data->buttons[i].buttonid, (unsigned)data->buttons[i].flags);
        }
        fputc('\n', log);
        fclose(log);
    }
    int local_id = -1;
    int result = real_show ? real_show(data, button_id ? button_id : &local_id) : -1;
    log = open_log();
    if (log != NULL) {
        fprintf(log, "answer\t%d\t%d\n", result, button_id ? *button_id : local_id);
        fclose(log);
    }
    return result;
}
