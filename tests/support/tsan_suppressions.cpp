// Linked into every test and the headless host under ThreadSanitizer. Reports
// from inside Debian's libsrt, which is not built with the sanitizer: a lock
// order between its receive queue and its socket table, and its garbage
// collector destroying a socket whose mutex a sending thread last used (also
// its receive buffer, whose drift mutex the receiving side last used; its
// global state, made on first use, locked by a second thread's startup). All lie
// wholly in the library's own threads and locks; our code only enters them
// through the public calls. Likewise Mesa's software GL driver (swrast), whose
// own worker threads share its mutexes with the drawing thread. Read only by
// ThreadSanitizer builds (exported,
// since the runtime looks it up dynamically).
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "deadlock:srt::CRcvQueue::setListener\n"
         "race:srt::CUDT::~CUDT\n"
         "race:srt::CUDTSocket::~CUDTSocket\n"
         "race:srt::CRcvBufferNew::~CRcvBufferNew\n"
         "race:srt::CUDTUnited::startup\n"
         "race:swrast_dri.so\n";
}
