/*
 * Checks which addresses are opened and how an opener hands them on. Tests with a recorder read
 * back the list of accepted addresses, and the process tests start a small shell script that
 * leaves files behind as evidence. The script runs beside the test, so its results are polled for
 * rather than read at once. A log capture stands in each test that expects a warning or expects
 * none. The current opener is shared by the whole process, so a test that replaces it has to put
 * the system one back.
 */
#include "engine/platform/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "tests/engine/storage/temp_dir.h"

namespace duckrail {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(UrlOpenerTest, AcceptsOnlySafeAddressesOfKnownSchemes) {
  struct Case {
    std::string url;
    bool accepted;
  };
  // Apart from the rows about schemes, hosts and odd bytes, the last row tests length: its
  // 20-character start plus kMaxUrlLength letters is 20 over the limit.
  const Case cases[] = {
      {"http://example.com", true},
      {"https://example.com/a?b=1&c=2#top", true},
      {"HTTPS://Example.com", true},
      {"https://user@example.com:8443/x", true},
      {"http://[::1]:8080/", true},
      {"instagram://user?username=duckrail", true},
      {"twitter://user?id=1234567890", true},
      {"http://https://example.com", true},  // the link text puts "http://" before any identifier
      {"https://example.com/;$(id)`id`|&'\"<>", true},  // no shell sees it, so these are inert
      {"", false},
      {"-h", false},
      {"--new-window=http://example.com", false},
      {" http://example.com", false},
      {"http://exa mple.com", false},
      {"http://example.com\n", false},
      {"http://example.com\t", false},
      {std::string("http://exa\0mple.com", 19), false},
      {"http://example.com\x1b[2J", false},
      {"http://example.com\x7f", false},
      {"http://ex\xC3\xA4mple.com", false},
      {"http://ex\xC2\xA0mple.com", false},  // no-break space
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"tel:+441234", false},
      {"example.com", false},
      {"1http://example.com", false},
      {"://example.com", false},
      {"http:", false},
      {"http:/example.com", false},
      {"http://", false},
      {"mailto:", false},
      // Schemes the game never opens, however harmless they look.
      {"mailto:team@example.com", false},
      {"mailto:a@example.com?attach=/home/player/.ssh/id_rsa", false},
      {"MAILTO:a@example.com", false},
      {"sms:+441234", false},
      // Hierarchical addresses without a host.
      {"https:///", false},
      {"https:///etc/passwd", false},
      {"http://?q=1", false},
      {"http://#top", false},
      {"http://user:pw@/", false},
      {"https://:443/", false},
      {"instagram:///user?username=x", false},
      {"https://example.com/" + std::string(kMaxUrlLength, 'a'), false},
  };
  for (const Case& c : cases) {
    // The trace is cut to 60 characters because the longest row would flood the failure output.
    SCOPED_TRACE(c.url.substr(0, 60));
    // A new recorder and log for each row, so the counts of 0 and 1 below belong to this address
    // alone.
    RecordingUrlOpener opener;
    LogCapture log;
    EXPECT_EQ(opener.Open(c.url), c.accepted);
    // CheckUrl returns the reason for a refusal, so empty text means accepted and must agree with
    // Open.
    EXPECT_EQ(CheckUrl(c.url).empty(), c.accepted);
    if (c.accepted) {
      ASSERT_EQ(opener.Opened().size(), 1u);
      EXPECT_EQ(opener.Opened()[0], c.url);
      EXPECT_TRUE(log.Lines().empty());
    } else {
      EXPECT_TRUE(opener.Opened().empty());
      ASSERT_EQ(log.Lines().size(), 1u);
      // Searching backwards from position 0 can match only at the very start of the line.
      EXPECT_EQ(log.Lines()[0].rfind("warning: Refused to open address ", 0), 0u);
      // Rows with a newline or an escape byte must not carry it raw into the log, where it could
      // split the line or drive a terminal.
      EXPECT_EQ(log.Lines()[0].find_first_of("\n\r\x1b"), std::string::npos);
    }
  }
}

TEST(UrlOpenerTest, RecorderKeepsOrderUntilCleared) {
  RecordingUrlOpener opener;
  opener.Open("https://a.example");
  // Refused for want of a scheme, so it leaves no gap or entry between its two neighbours.
  opener.Open("bad address");
  opener.Open("twitter://user?id=1");
  EXPECT_EQ(opener.Opened(),
            (std::vector<std::string>{"https://a.example", "twitter://user?id=1"}));
  opener.Clear();
  EXPECT_TRUE(opener.Opened().empty());
}

TEST(UrlOpenerTest, CurrentIsTheSystemOpenerUntilReplaced) {
  UrlOpener& system = UrlOpener::Current();
  EXPECT_NE(dynamic_cast<SystemUrlOpener*>(&system), nullptr);
  RecordingUrlOpener recorder;
  UrlOpener::SetCurrent(&recorder);
  UrlOpener::Current().Open("https://example.com");
  // Null brings the system opener back. This has to happen before the recorder, a local object,
  // goes out of scope, or the current opener would point at a dead one.
  UrlOpener::SetCurrent(nullptr);
  EXPECT_EQ(&UrlOpener::Current(), &system);
  EXPECT_EQ(recorder.Opened().size(), 1u);
}

// Waits up to a generous deadline for `done`; for processes the test starts.
template <typename F>
bool WaitFor(F done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The condition is tested before the clock, so one that already holds returns without sleeping,
  // and one that comes true during the last sleep still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(SystemUrlOpenerTest, PassesTheAddressAsOneArgumentWithoutAShell) {
  TempDir dir;
  std::filesystem::path program = dir.Path() / "fake-opener";
  // The script writes the argument count and the first argument to a .tmp file and then renames it
  // to .out. The rename makes the finished file appear in one step, so the poll below cannot read
  // half of it.
  WriteFile(program,
            "#!/bin/sh\n"
            "printf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
  // Without the execute bit the script could not be started as a program.
  chmod(program.c_str(), 0755);
  std::filesystem::path pwned = dir.Path() / "pwned";
  // ${IFS} stands where a shell command needs a blank, since an address with a real space is
  // refused before anything starts. A shell would run touch through the semicolon, the pipe, $( )
  // or the backquotes, and create the file.
  const std::string url = "https://example.com/?a=1&b=2;touch${IFS}" + pwned.string() +
                          "|$(touch${IFS}" + pwned.string() + ")`touch${IFS}" + pwned.string() +
                          "`";

  SystemUrlOpener opener(program.string());
  LogCapture log;
  ASSERT_TRUE(opener.Open(url));
  std::filesystem::path out = program.string() + ".out";
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out); }));
  // The leading 1 is the script's argument count: the whole address came as one argument, with no
  // character changed.
  EXPECT_EQ(ReadFile(out), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(pwned));
  // The reaper has waited for the child: no zombie is left.
  EXPECT_TRUE(WaitFor([] { return SystemUrlOpener::RunningChildren() == 0; }));
  EXPECT_TRUE(log.Lines().empty());
}

TEST(SystemUrlOpenerTest, MissingProgramIsOneWarning) {
  SystemUrlOpener opener("duckrail-no-such-opener");
  LogCapture log;
  EXPECT_FALSE(opener.Open("https://example.com"));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.ContainsFragment("duckrail-no-such-opener"));
  // The count is static and covers the whole process, so a child left over from an earlier test
  // would show here too.
  EXPECT_EQ(SystemUrlOpener::RunningChildren(), 0);
}

TEST(SystemUrlOpenerTest, RefusedAddressStartsNothing) {
  TempDir dir;
  std::filesystem::path program = dir.Path() / "fake-opener";
  WriteFile(program, "#!/bin/sh\ntouch \"$0.ran\"\n");
  chmod(program.c_str(), 0755);
  SystemUrlOpener opener(program.string());
  LogCapture log;
  // No scheme, and it would read as an option to the program if it were passed on.
  EXPECT_FALSE(opener.Open("--help"));
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(SystemUrlOpener::RunningChildren(), 0);
  EXPECT_FALSE(std::filesystem::exists(program.string() + ".ran"));
}

}  // namespace
}  // namespace duckrail
