// A small shared library that the module tests load by name.

extern "C" {

__attribute__((visibility("default"))) int KernelTestAdd(int a, int b) { return a + b; }

static int gCalls = 0;

// Counts calls, so that a test can tell one loaded instance from a fresh one.
__attribute__((visibility("default"))) int KernelTestCount() { return ++gCalls; }

}
