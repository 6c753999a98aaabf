// A library that another user leaves where a program might look for one of its own, under the
// name of that one: loaded, it leaves a file in the current folder, so that a test sees it was.
#include <fcntl.h>
#include <unistd.h>

namespace {
__attribute__((constructor)) void leaveMark() {
    const int fd = ::open("planted-library-loaded", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}
} // namespace
