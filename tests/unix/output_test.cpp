// The program end to end, its output: on pipes without a keyboard, in files
// and in the character set of a terminal, and when a write fails.

#include "programs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace harness;

// ---- Output to a pipe, standard input without a keyboard ----

struct pipedcase {
    const char* name;
    std::vector<std::string> arguments;
    keyboardless input;
};

// Test names say which case failed; the bytes of a case say nothing.
void PrintTo(const pipedcase& c, std::ostream* out)
{
    *out << c.name;
}

class piped : public ::testing::TestWithParam<pipedcase> {};

TEST_P(piped, writestheoembytesandexitswithzero)
{
    const runresult run = runpiped(sumlists(GetParam().arguments), GetParam().input);
    EXPECT_TRUE(exitedwith(run.status, 0));
    EXPECT_EQ(run.output.size(), 167U);
    EXPECT_EQ(run.output, oemlines);
}

INSTANTIATE_TEST_SUITE_P(
    sumlists, piped,
    ::testing::Values(pipedcase{"stdinfromdevnull", {}, keyboardless::devnull},
                      pipedcase{"withargumentsandoneinputbyte", {"-x", "--help", "list"}, keyboardless::onebyte},
                      pipedcase{"stdinclosed", {"ignored"}, keyboardless::closed}),
    casename);

TEST(terminal, showsthelinesinutf8thenwaitsforonekey)
{
    terminalrun run(sumlists({}, "C.UTF-8"));
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    waits(run);
    keyendsthewait(run, "k");
}

// ---- The terminal's character set ----

// The program's lines in charset, as a terminal in that set gets them: its
// driver ends each line with CR LF.
std::string linesin(const std::string& charset)
{
    const iconv_t converter = ::iconv_open(charset.c_str(), "CP866");
    if (converter == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr): iconv's own value
        ADD_FAILURE() << "iconv lacks " << charset;
        return {};
    }
    std::string in = crlf(oemlines);
    std::string out(in.size() * 4, '\0');
    char* inat = in.data();
    char* outat = out.data();
    std::size_t inleft = in.size();
    std::size_t outleft = out.size();
    EXPECT_NE(::iconv(converter, &inat, &inleft, &outat, &outleft), static_cast<std::size_t>(-1));
    ::iconv_close(converter);
    out.resize(out.size() - outleft);
    return out;
}

struct localecase {
    const char* name;
    std::vector<std::string> variables;
    // The screen, for a UTF-8 or an ASCII terminal; or else the set the
    // terminal gets its bytes in.
    rows screen;
    std::string charset;
    // Where the locale is named by an alias (locale.alias), the name: a
    // system without the alias (Debian unstable's C library ships no
    // locale.alias) has no such locale, and the name is then an unknown one
    // without a set.
    const char* alias = nullptr;
};

// Whether the C library knows a locale by name, as the program would look
// it up: with the test's own LOCPATH, which the program inherits.
bool knownlocale(const char* name)
{
    const locale_t found = ::newlocale(LC_CTYPE_MASK, name, nullptr);
    if (found == nullptr) {
        return false;
    }
    ::freelocale(found);
    return true;
}

void PrintTo(const localecase& c, std::ostream* out)
{
    *out << c.name;
}

class terminalcharset : public ::testing::TestWithParam<localecase> {};

TEST_P(terminalcharset, showsthecaptionsinit)
{
    const localecase& c = GetParam();
    const bool unknownalias = c.alias != nullptr && !knownlocale(c.alias);
    if (unknownalias) {
        RecordProperty("note",
                       std::string("this system has no locale alias ") + c.alias
                           + ": the name is an unknown one without a set, shown as on a UTF-8 terminal");
    }
    terminalrun run(commandline({SUMLISTS}, c.variables));
    ASSERT_TRUE(run.started());
    if (unknownalias) {
        EXPECT_EQ(run.shown(threelines), threelines);
    } else if (c.charset.empty()) {
        EXPECT_EQ(run.shown(c.screen), c.screen);
    } else {
        // With the request for bracketed paste, which comes with the wait.
        const std::string expected = linesin(c.charset) + pasteon;
        EXPECT_EQ(run.bytes(expected.size()), expected);
    }
    waits(run);
    keyendsthewait(run, "k");
}

const rows questionmarks = {"?????? ??????: 0 2 4 6 8 10 12 14 16 18", "?????? ??????: 0 15 30 45 60 75 90 105 120 135",
                            "???????????? ??????: 0 0 2 4 6 8 10 12 14 15 16 18 30 45 60 75 90 105 120 135"};

// The zz_ZZ locales are installed nowhere; ru_RU.KOI8-R is installed by the
// test setup.
INSTANTIATE_TEST_SUITE_P(sumlists, terminalcharset,
                         ::testing::Values(localecase{"utf8", {"LC_ALL=C.UTF-8"}, threelines, ""},
                                           // A terminal in the C locale, or without any locale, is almost
                                           // always a UTF-8 one today.
                                           localecase{"clocale", {"LC_ALL=C"}, threelines, ""},
                                           localecase{"nolocalevariables", {}, threelines, ""},
                                           localecase{"namewithoutcharset", {"LANG=zz_ZZ"}, threelines, ""},
                                           // A locale not installed, as after ssh from another machine: the set
                                           // its name gives.
                                           localecase{"notinstalledutf8", {"LANG=zz_ZZ.UTF-8"}, threelines, ""},
                                           localecase{"notinstalledkoi8r", {"LC_CTYPE=zz_ZZ.KOI8-R"}, {}, "KOI8-R"},
                                           localecase{"installedkoi8r", {"LC_ALL=ru_RU.KOI8-R"}, {}, "KOI8-R"},
                                           // A name without a set that names an installed locale
                                           // (locale.alias: ru_RU.KOI8-R).
                                           localecase{
                                               "aliasofaninstalledlocale", {"LANG=russian"}, {}, "KOI8-R", "russian"},
                                           // A set without Cyrillic: one '?' for each letter.
                                           localecase{"latin1", {"LC_ALL=zz_ZZ.ISO-8859-1"}, questionmarks, ""}),
                         casename);

// A KOI8-R terminal costs the program one gconv module, KOI8-R's own, for
// its output and its keys alike, and not code page 866's as well: the C
// library's loader names each module it loads (LD_DEBUG=files), in a file
// of its own (LD_DEBUG_OUTPUT), so that the terminal shows nothing of it.
TEST(terminalcharset, loadsonlytheterminalsetsgconvmodule)
{
    std::string folder = (std::filesystem::temp_directory_path() / "sumlists-gconv.XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    {
        terminalrun run(commandline({SUMLISTS},
                                    std::vector<std::string>{"LC_ALL=ru_RU.KOI8-R", "LD_DEBUG=files",
                                                             "LD_DEBUG_OUTPUT=" + folder + "/loader"}));
        ASSERT_TRUE(run.started());
        const std::string expected = linesin("KOI8-R") + pasteon;
        EXPECT_EQ(run.bytes(expected.size()), expected);
        waits(run);
        keyendsthewait(run, "k");
    }
    std::vector<std::string> modules;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream said(entry.path());
        for (std::string line; std::getline(said, line);) {
            const std::size_t at = line.find("/gconv/");
            if (at != std::string::npos && line.find("dynamically loaded") != std::string::npos) {
                const std::string module = line.substr(at + 7, line.find_first_of(" \t[", at) - at - 7);
                if (std::find(modules.begin(), modules.end(), module) == modules.end()) {
                    modules.push_back(module);
                }
            }
        }
    }
    std::filesystem::remove_all(folder);
    EXPECT_EQ(modules, std::vector<std::string>{"KOI8-R.so"});
}

struct readercase {
    const char* name;
    std::chrono::milliseconds back; // how long until the reader reads
};

void PrintTo(const readercase& c, std::ostream* out)
{
    *out << c.name;
}

class fullpipe : public ::testing::TestWithParam<readercase> {};

// Its reader comes back after a moment, or after seconds.
TEST_P(fullpipe, onstandardoutputnonblockinggetsalloftheoutputonceread)
{
    std::array<int, 2> out{};
    ASSERT_EQ(::pipe(out.data()), 0);
    // The program's first write finds no room.
    const std::string filled = fill(out[1]);
    const int null = ::open("/dev/null", O_RDWR);
    child program = spawn(sumlists(), {null, out[1], null});
    ::close(out[1]);
    ::close(null);
    std::this_thread::sleep_for(GetParam().back);
    EXPECT_TRUE(program.running()) << "the program gave up on a full pipe";
    const std::string read = readuntil(out[0], [](const std::string&) { return false; });
    EXPECT_TRUE(exitedwith(program.wait(bound), 0));
    EXPECT_EQ(read.size(), filled.size() + oemlines.size());
    EXPECT_TRUE(read == filled + oemlines) << "the program's output, after the filler, is not its 167 bytes";
    ::close(out[0]);
}

INSTANTIATE_TEST_SUITE_P(sumlists, fullpipe,
                         ::testing::Values(readercase{"readerbackatonce", std::chrono::milliseconds{100}},
                                           readercase{"readerbackafterseconds", std::chrono::milliseconds{2500}}),
                         casename);

// ---- A failed write ----

struct failurecase {
    const char* name;
    destination output;
    std::string written;
    int reason;
    std::size_t limit = smallfilesize; // a small file's
};

void PrintTo(const failurecase& c, std::ostream* out)
{
    *out << c.name;
}

std::string failureline(int reason)
{
    return std::string("sumlists: cannot write standard output: ") + std::strerror(reason) + "\n";
}

// A file size limit holds for every file the program writes: in a build
// counted by gcov (scripts/coverage) for its data files too. Those go to a
// new folder of their own, where they fail quietly, and are thrown away, so
// that standard error is the program's alone; that run's counts are lost.
// Other builds have no gcov to read the variables.
class gcovelsewhere {
public:
    gcovelsewhere() { EXPECT_NE(::mkdtemp(folder.data()), nullptr); }
    ~gcovelsewhere() { std::filesystem::remove_all(folder); }
    gcovelsewhere(const gcovelsewhere&) = delete;
    gcovelsewhere& operator=(const gcovelsewhere&) = delete;
    gcovelsewhere(gcovelsewhere&&) = delete;
    gcovelsewhere& operator=(gcovelsewhere&&) = delete;

    [[nodiscard]] commandline sumlists() const
    {
        return commandline({SUMLISTS}, std::vector<std::string>{prefix(), "GCOV_ERROR_FILE=/dev/null"});
    }
    [[nodiscard]] std::string prefix() const { return "GCOV_PREFIX=" + folder; }
    [[nodiscard]] const std::string& directory() const { return folder; }

private:
    std::string folder = "/tmp/sumlists-gcov-XXXXXX";
};

class writefailure : public ::testing::TestWithParam<failurecase> {};

TEST_P(writefailure, saysonelinewhyandexitswithone)
{
    const failurecase& c = GetParam();
    const gcovelsewhere gcov;
    const runresult run = runpiped(c.output == destination::smallfile ? gcov.sumlists() : sumlists(),
                                   keyboardless::devnull, c.output, c.limit);
    EXPECT_TRUE(exitedwith(run.status, 1));
    EXPECT_EQ(run.errors, failureline(c.reason));
    EXPECT_EQ(run.output, c.written) << "what was written before the failure";
}

INSTANTIATE_TEST_SUITE_P(
    sumlists, writefailure,
    ::testing::Values(failurecase{"devfull", destination::devfull, "", ENOSPC},
                      failurecase{"stdoutclosed", destination::closed, "", EBADF},
                      // A file that cannot grow past a limit inside each line,
                      // the last one included, and at its last byte.
                      failurecase{"filelimitinlineone", destination::smallfile, oemlines.substr(0, 20), EFBIG, 20},
                      failurecase{"filelimitinlinetwo", destination::smallfile, oemlines.substr(0, 60), EFBIG, 60},
                      failurecase{"filelimitinlinethree", destination::smallfile, oemlines.substr(0, 120), EFBIG, 120},
                      failurecase{"filelimitatthelastbyte", destination::smallfile, oemlines.substr(0, 166), EFBIG,
                                  166}),
    casename);

TEST(writefailure, stillwaitsforthekey)
{
    std::array<int, 2> in{};
    std::array<int, 2> err{};
    ASSERT_EQ(::pipe(in.data()), 0);
    ASSERT_EQ(::pipe(err.data()), 0);
    const int full = ::open("/dev/full", O_WRONLY);
    child program = spawn(sumlists(), {in[0], full, err[1]});
    for (const int fd : {in[0], full, err[1]}) {
        ::close(fd);
    }

    EXPECT_EQ(readuntil(err[0], [](const std::string& text) { return endswith(text, "\n"); }), failureline(ENOSPC));
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    // Checked before the write, which would end the test by SIGPIPE.
    ASSERT_TRUE(program.running()) << "the program ended without a key";
    EXPECT_EQ(::write(in[1], "k", 1), 1);
    EXPECT_TRUE(exitedwith(program.wait(bound), 1));
    ::close(in[1]);
    ::close(err[0]);
}

TEST(writefailure, apipethatnobodyreadsendstheprogrambysigpipe)
{
    const runresult run = runpiped(sumlists(), keyboardless::devnull, destination::brokenpipe);
    EXPECT_TRUE(killedby(run.status, SIGPIPE));
    EXPECT_EQ(run.errors, "");
}

// Writes that take part of the output each: the program goes on from where
// each one ended, and all of it is written once.
TEST(partialwrites, alloftheoutputiswrittenonce)
{
    std::vector<std::string> settings{preloading(SHORTWRITES)};
    // Under AddressSanitizer, whose runtime would otherwise have to come
    // first.
    settings.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
    const runresult run = runpiped(commandline({SUMLISTS}, settings), keyboardless::devnull);
    EXPECT_TRUE(exitedwith(run.status, 0)) << run.errors;
    EXPECT_EQ(run.output, oemlines);
}

// A write that takes nothing and says so (returns 0) is a failure, as
// coreutils' full_write counts it, not a reason to try again for ever.
TEST(zerowrites, awritethattakesnothingfails)
{
    const runresult run =
        runpiped(commandline({SUMLISTS},
                             std::vector<std::string>{preloading(ZEROWRITES), "ASAN_OPTIONS=verify_asan_link_order=0"}),
                 keyboardless::devnull);
    EXPECT_TRUE(exitedwith(run.status, 1)) << "the program did not end with 1";
    EXPECT_EQ(run.errors, failureline(ENOSPC));
    EXPECT_EQ(run.output, "");
}

// ---- Memory that runs out ----

struct memorycase {
    const char* name;
    const char* locale;  // on a terminal in this locale; null for a pipe
    const char* charset; // the terminal's set
    // Whether memory may run out where iconv says only that it lacks the
    // set (below).
    bool maylackset = false;
};

void PrintTo(const memorycase& c, std::ostream* out)
{
    *out << c.name;
}

// The program with every allocation counted, and the one at failat failing,
// and with lasting every one after it too; a count of 0 fails none. Its
// count goes to the file count. gcov, in a build counted by it, writes
// elsewhere and quietly.
commandline failingat(const gcovelsewhere& gcov, const memorycase& c, unsigned long failat, bool lasting,
                      const std::string& count)
{
    std::vector<std::string> settings{preloading(FAILINGMEMORY), "SUMLISTS_FAILAT=" + std::to_string(failat),
                                      "SUMLISTS_ALLOCATIONS=" + count, "GCOV_ERROR_FILE=/dev/null", gcov.prefix()};
    if (lasting) {
        settings.emplace_back("SUMLISTS_FAILLASTING=1");
    }
    if (c.locale != nullptr) {
        settings.push_back(std::string("LC_ALL=") + c.locale);
    }
    return commandline({SUMLISTS}, settings);
}

std::string notenoughmemory()
{
    return failureline(ENOMEM);
}

class outofmemory : public ::testing::TestWithParam<memorycase> {};

// Each allocation the program makes fails in turn, once and for good: the
// program either does its whole run, or says in one line that memory ran
// out and exits with 1, on a terminal after the wait for the key, with the
// terminal put back. It is never ended by a signal, and never writes part
// of a line.
TEST_P(outofmemory, isaonelinemessageandexitone)
{
#ifdef NOFAILINGALLOCATOR
    GTEST_SKIP() << NOFAILINGALLOCATOR;
#endif
    const memorycase& c = GetParam();
    const gcovelsewhere gcov;
    const std::string count = gcov.directory() + "/allocations";
    unsigned long allocations = 0;
    int fellback = 0;
    for (unsigned long failat = 0; failat <= allocations + 1; ++failat) {
        for (const bool lasting : {false, true}) {
            if (failat == 0 && lasting) {
                continue;
            }
            const std::string which = "allocation " + std::to_string(failat) + (lasting ? " on" : " once");
            std::optional<int> status;
            std::string said;
            if (c.locale == nullptr) {
                const runresult run = runpiped(failingat(gcov, c, failat, lasting, count), keyboardless::devnull);
                status = run.status;
                said = run.errors;
                if (exitedwith(status, 0)) {
                    EXPECT_EQ(run.output, oemlines) << which;
                }
            } else {
                terminalrun run(failingat(gcov, c, failat, lasting, count));
                ASSERT_TRUE(run.started());
                // The wait comes whatever was said: its request for
                // bracketed paste.
                const std::string received =
                    run.bytesuntil([](const std::string& bytes) { return bytes.find(pasteon) != std::string::npos; });
                waits(run);
                run.type("k");
                status = run.program->wait(bound);
                EXPECT_TRUE(run.attributesasbefore()) << which;
                // The lines in the terminal's set; or, where memory ran out
                // while iconv loaded the set's module (maylackset), as a
                // UTF-8 terminal gets them: glibc's iconv_open then says
                // EINVAL, as for a set it lacks, not ENOMEM, and the program
                // cannot tell.
                const std::string lines = linesin(c.charset);
                const std::string utf8lines = linesin("UTF-8");
                if (received.rfind(lines, 0) == 0) {
                    said = received.substr(lines.size(), received.find(pasteon) - lines.size());
                } else if (c.maylackset && received.rfind(utf8lines, 0) == 0) {
                    said = received.substr(utf8lines.size(), received.find(pasteon) - utf8lines.size());
                    ++fellback;
                } else {
                    said = received.substr(0, received.find(pasteon));
                    // The terminal's driver ends the line with CR LF.
                    if (endswith(said, "\r\n")) {
                        said.replace(said.size() - 2, 2, "\n");
                    }
                }
            }
            ASSERT_TRUE(status.has_value()) << which;
            EXPECT_TRUE(exitedwith(status, 0) || exitedwith(status, 1)) << which << ": status " << *status;
            EXPECT_EQ(said, exitedwith(status, 0) ? "" : notenoughmemory()) << which;
            if (failat == 0) {
                EXPECT_TRUE(exitedwith(status, 0));
                std::ifstream counted(count);
                counted >> allocations;
            }
        }
    }
    RecordProperty("allocations", static_cast<int>(allocations));
    RecordProperty("fellbacktoutf8", fellback);
}

INSTANTIATE_TEST_SUITE_P(sumlists, outofmemory,
                         ::testing::Values(memorycase{"pipe", nullptr, nullptr},
                                           memorycase{"utf8terminal", "C.UTF-8", "UTF-8"},
                                           memorycase{"koi8rterminal", "ru_RU.KOI8-R", "KOI8-R"},
                                           // A locale named but not installed: only iconv's
                                           // configuration and module are loaded, and
                                           // iconv_open may fail for want of memory.
                                           memorycase{"notinstalledkoi8r", "zz_ZZ.KOI8-R", "KOI8-R", true},
                                           // A name without a set, whose locale is loaded
                                           // (locale.alias: ru_RU.KOI8-R); iconv's
                                           // configuration is read by then, and what
                                           // fails later is the loading of its module.
                                           memorycase{"aliasedlocale", "russian", "KOI8-R", true}),
                         casename);

// ---- Standard input and output on different kinds of device ----

// Standard input without a keyboard, standard output a terminal: the lines
// in the terminal's letters, no mode asked of a terminal the key is not read
// from, and one read ends the wait.
TEST(mixeddevices, stdinfromdevnullwithstdoutaterminal)
{
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, [] { inputfrom("/dev/null"); });
    ASSERT_TRUE(run.started());
    endedwithoutthewait(run, "ended by the end of input, without a key");
}

TEST(mixeddevices, stdinapipewithstdoutaterminal)
{
    const namedpipe fifo;
    const std::string path = fifo.path;
    terminalrun run(sumlists({}, "C.UTF-8"), "", terminalrun::kind::ownsession, [path] { inputfrom(path); });
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.shown(threelines), threelines);
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
    ASSERT_TRUE(run.program->running()) << "the program ended without a byte";
    const int writer = ::open(path.c_str(), O_WRONLY);
    EXPECT_EQ(::write(writer, "k", 1), 1);
    EXPECT_TRUE(exitedwith(run.program->wait(bound), 0));
    ::close(writer);
    EXPECT_EQ(pasterequests(run.bytesuntil([](const std::string&) { return true; })), "");
    EXPECT_TRUE(run.attributesasbefore());
}

// ---- The harness ----

TEST(harness, aprogramthatcannotstartfailsitstestatonce)
{
    const auto start = std::chrono::steady_clock::now();
    bool started = true;
    EXPECT_NONFATAL_FAILURE(
        {
            terminalrun run(commandline({"/nonexistent/sumlists"}));
            started = run.started();
        },
        "could not be started");
    EXPECT_FALSE(started);
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound / 2) << "it waited for the program";
}

} // namespace
