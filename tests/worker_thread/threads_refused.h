#pragma once
// A process in which, for a while, the system refuses to start a thread.

#include <pthread.h>

#include <cstddef>

namespace osmivane {

// While it lives, every new thread asks for a stack far larger than any
// address space, so the system refuses to start one.
class ThreadsRefused {
 public:
  ThreadsRefused() {
    pthread_getattr_default_np(&mSaved);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 46);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~ThreadsRefused() {
    pthread_setattr_default_np(&mSaved);
    pthread_attr_destroy(&mSaved);
  }

 private:
  pthread_attr_t mSaved;
};

}  // namespace osmivane
