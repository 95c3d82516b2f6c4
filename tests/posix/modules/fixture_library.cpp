// A shared object for the DIDLL tests: one exported function. Built twice,
// as two libraries, with the name of the export told apart by
// DI_FIXTURE_EXPORT.
extern "C" __attribute__((visibility("default"))) int DI_FIXTURE_EXPORT() {
    return 42;
}
