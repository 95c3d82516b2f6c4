/* A Windows DLL without resources, for the PE fixtures. */
int DIFixturePlain(void) {
    return 0;
}
