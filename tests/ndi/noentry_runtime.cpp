// A shared library that looks like the runtime but lacks its entry point.
extern "C" __attribute__((visibility("default"))) int osmivane_not_the_ndi_entry() { return 0; }
