// Read by the leak checker of sanitizer builds. The system's message bus client, which SDL opens
// for the window, keeps its connection buffers until the process ends; that is the library's
// design, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
