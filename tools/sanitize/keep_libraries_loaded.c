/* Preloaded into the sanitized test runs: libraries are never unloaded, so that a leak
   inside a part of the GL driver that Mesa unloads at shutdown is still attributed to its
   library, which the suppression file can then name. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
