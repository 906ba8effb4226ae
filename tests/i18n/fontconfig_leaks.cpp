// Fontconfig keeps its caches until the process ends; the leak checker is told so rather than failing Qt tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
