// The programs a test starts end with the test's process however it ends,
// and neither they nor what they start keep the test's output open: a test
// that aborts must not leave ctest waiting on its pipe until the time-out.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gone, or a zombie nobody has reaped yet.
bool processEnded(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(ChildProcess, ProgramsEndWithAnAbortingTestAndLeaveItsOutput)
{
    int output[2];  // what ctest reads of the test
    int report[2];  // the test tells its program's id
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        // A program that starts another one and both wait for long.
        ChildProcess program({"/bin/sh", "-c", "sleep 600 & exec sleep 600"}, {"PATH=/usr/bin:/bin"});
        const pid_t pid = program.pid();
        if (::write(report[1], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid))
            ::_exit(2);
        // The background one is there before the test dies.
        waitUntil([&] { return !childrenOf(pid).empty() || processEnded(pid); }, std::chrono::seconds(10));
        std::abort();
    }
    ::close(output[1]);
    ::close(report[1]);
    pid_t program = -1;
    ASSERT_EQ(::read(report[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
    ::close(report[0]);
    ASSERT_GT(program, 0);

    // The test's output ends: nothing holds it any more.
    pollfd ready{output[0], POLLIN, 0};
    bool ended = false;
    char buffer[256];
    while (::poll(&ready, 1, 10000) == 1) {
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = n == 0;
            break;
        }
    }
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(test, &status, 0), test);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
    EXPECT_TRUE(waitUntil([&] { return processEnded(program); }, std::chrono::seconds(10)))
        << "the program outlived the test";
    // Whatever it started went on without the test's output; it goes now.
    ::kill(-program, SIGKILL);
    EXPECT_TRUE(ended) << "the program or what it started still held the test's output";
}

} // namespace
