/*
 * Writes a shell script named net into a temporary directory, puts that directory first on PATH
 * and points FAKE_NET_DIR at it. The script reads its answer from files there and writes what it
 * saw beside them, so answer, hang and playService lay out files and noted reads them back.
 */
#include "FakeNet.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

FakeNet::FakeNet()
{
    // Shell built-ins only, but for the credentials file: a test runs it often.
    dir_.write("net",
               "#!/bin/sh\n"
               "d=\"$FAKE_NET_DIR\"\n"
               "printf '%s\\n' \"$@\" > \"$d/args\"\n"
               "prev=''\n"
               "for a in \"$@\"; do\n"
               "  if [ \"$prev\" = -A ]; then cp \"$a\" \"$d/auth\"; stat -c %a \"$a\" > \"$d/authmode\";"
               " case \"$(ls -ld \"$a\")\" in ??????????+*) echo yes ;; *) echo no ;; esac > \"$d/authacl\";"
               " echo \"$a\" > \"$d/authpath\"; fi\n"
               "  prev=\"$a\"\n"
               "done\n"
               "echo \"$LC_ALL${LANG:+ LANG=$LANG}\" > \"$d/locale\"\n"
               "[ -f \"$d/hang\" ] && exec sleep 30\n"
               "if [ -f \"$d/svc-state\" ] && [ \"$1 $2\" = 'rpc service' ]; then\n"
               "  echo \"$3\" >> \"$d/calls\"\n"
               "  case \"$3\" in\n"
               "    stop) echo stopped > \"$d/svc-state\" ;;\n"
               "    start) if [ -f \"$d/svc-sticks\" ]; then echo running; else echo 'start pending'; fi"
               " > \"$d/svc-state\" ;;\n"
               "  esac\n"
               "  read s < \"$d/svc-state\"\n"
               "  printf '%s service is %s.\\n' \"$4\" \"$s\"\n"
               "  exit 0\n"
               "fi\n"
               "while IFS= read -r l; do printf '%s\\n' \"$l\"; done < \"$d/stdout\"\n"
               "while IFS= read -r l; do printf '%s\\n' \"$l\" >&2; done < \"$d/stderr\"\n"
               "read code < \"$d/exit\"\n"
               "exit $code\n");
    ::chmod(dir_.file("net").c_str(), 0755);
    // The script reads stdout, stderr and exit on every ordinary run, so they exist from the
    // start: empty output and exit code 0.
    answer("", "", 0);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_.path() + ":" + oldPath_).c_str(), 1);
    ::setenv("FAKE_NET_DIR", dir_.path().c_str(), 1);
    // The child must not inherit it: net has to speak English.
    ::setenv("LANG", "de_DE.UTF-8", 1);
}

FakeNet::~FakeNet()
{
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("LANG");
}

void FakeNet::answer(const std::string& out, const std::string& err, int code) const
{
    // The script replays these with read loops, which skip a last line lacking a newline.
    dir_.write("stdout", out);
    dir_.write("stderr", err);
    dir_.write("exit", std::to_string(code));
}

void FakeNet::hang() const
{
    // Checked before service play and replay, but after the arguments, credentials and locale are
    // noted.
    dir_.write("hang", "");
}

std::string FakeNet::noted(const std::string& what) const
{
    // "(none)" means the script never wrote that file, e.g. "auth" when no -A was given.
    return ::access(dir_.file(what).c_str(), F_OK) == 0 ? dir_.read(what) : std::string("(none)");
}

void FakeNet::playService(const std::string& state, bool startSticks) const
{
    // E.g. state "stopped", then "rpc service start smb" with sticks: the state becomes running
    // and net prints "smb service is running."
    dir_.write("svc-state", state + "\n");
    if (startSticks)
        dir_.write("svc-sticks", "");
    else
        ::unlink(dir_.file("svc-sticks").c_str());
}
