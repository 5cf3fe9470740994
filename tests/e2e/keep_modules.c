/* keep_modules - preloaded into the program under test: dlclose keeps every module loaded.
 * At exit the GL vendor library unloads Mesa's driver before the leak checker of a sanitizer
 * build runs; blocks the driver still held then look leaked, from code the checker can no
 * longer name. With the driver kept, they stay reachable from its data, as they are. */
int dlclose(void* handle);

int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
